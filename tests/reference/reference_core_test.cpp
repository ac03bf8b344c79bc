// The reference console's front end (reference_core.h): it runs a plain
// board from memory and gives back work RAM, one picture per frame asked
// for and the S-DSP's samples as they come (32,040 a second, about 534 a
// frame); it refuses the DSP-1 board, whose firmware the core lacks; and a
// cartridge run twice gives the same results.
#include <gtest/gtest.h>

#include <string>

#include "differential.h"
#include "reference_core.h"

namespace reference {
namespace {

class ReferenceCore : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(reference_available(&why)) << why;
  }

  static const DiffCart &cart(const std::string &name) {
    for (const DiffCart &c : diff_carts())
      if (c.name == name) return c;
    static DiffCart none;
    ADD_FAILURE() << "no differential cartridge " << name;
    return none;
  }
};

TEST_F(ReferenceCore, RunsAPlainBoardAndGivesWorkRamPicturesAndAudio) {
  std::string error;
  const std::vector<uint8_t> image = cart_image(cart("mode6_opt"), true, &error);
  ASSERT_FALSE(image.empty()) << error;
  RunPlan plan;
  plan.frames = 6;
  plan.picture_frames = {1, 5};
  RunOutput out;
  ASSERT_TRUE(reference_run(image, plan, &out, &error)) << error;
  ASSERT_EQ(out.wram.size(), 128u * 1024);
  EXPECT_EQ(out.wram[0x0012], 0xA5) << "the cartridge's ready byte, read through the core's work RAM";
  ASSERT_EQ(out.pictures.size(), 2u);
  EXPECT_EQ(out.pictures[0].frame, 1);
  EXPECT_EQ(out.pictures[1].frame, 5);
  for (const Picture &p : out.pictures) {
    EXPECT_TRUE(p.width == 256 || p.width == 512) << p.width;
    EXPECT_GE(p.height, 224);
    EXPECT_EQ(p.pixels.size(), (size_t)p.width * (size_t)p.height);
  }
  // Mode 6 draws the high-resolution screen: 512 columns.
  EXPECT_EQ(out.pictures[1].width, 512);
  EXPECT_NEAR(reference_sample_rate(), 32040.0, 1.0);
  const size_t frames = out.audio.size() / 2;
  EXPECT_EQ(out.audio.size() % 2, 0u);
  EXPECT_GT(frames, 6u * 500) << "about 534 stereo samples a frame";
  EXPECT_LT(frames, 6u * 560);
}

TEST_F(ReferenceCore, RefusesTheDsp1BoardWithoutItsFirmware) {
  std::string error;
  const std::vector<uint8_t> image = cart_image(cart("irq_entry"), false, &error);
  ASSERT_FALSE(image.empty()) << error;
  RunOutput out;
  EXPECT_FALSE(reference_run(image, RunPlan{}, &out, &error));
  EXPECT_NE(error.find("refused"), std::string::npos) << error;
  // And the next cartridge runs all the same.
  Facts facts;
  EXPECT_TRUE(run_cart(cart("irq_entry"), Side::Reference, &facts, &error)) << error;
}

TEST_F(ReferenceCore, ACartridgeRunTwiceGivesTheSameFacts) {
  for (const char *name : {"irq_refresh", "audio_pmon"}) {
    SCOPED_TRACE(name);
    Facts first, second;
    std::string error;
    ASSERT_TRUE(run_cart(cart(name), Side::Reference, &first, &error)) << error;
    ASSERT_TRUE(run_cart(cart(name), Side::Reference, &second, &error)) << error;
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); i++) {
      EXPECT_EQ(first[i].name, second[i].name);
      EXPECT_EQ(first[i].values, second[i].values) << first[i].name;
    }
  }
}

}  // namespace
}  // namespace reference
