# Under the sanitizers the console's cases take a minute and a half in one
# process, the longest of the pass on a machine with many cores once the
# game's groups are short: they run as a few CTest tests by test-suite
# name (see tests/CMakeLists.txt; the cases no group names run in
# tests_console.others). The groups take about as long as each other.
set(bwk_test_groups
  "cpu=Interp*:Exec816*:Alu816*:ConsoleCpu*"
  "audio=Apu*:Dsp*:Spc*:*/Spc*:Audio*:Boot*:Port*:Shadow*:ModAudio*:Msu1*:Resampler*:*/Dsp*"
  "picture=Ppu*:Alt*:*/Alt*:ColorLut*:Ws*:Raster*:PixelKernel*:HdMode7*:Overlay*:FrameBmp*:Widescreen*:Window*:*/Window*:GsuWidescreen*:*/TouchScale*"
)
