// What the tests reach inside DMA and HDMA (console/dma/dma.h).
#pragma once
// HDMA units read from work RAM or cartridge ROM take the bytes where they
// are (on, as after start-up) or go through the console's bus read byte by
// byte; both move the same bytes with the same effects (tests hold them
// against each other).
void dma_set_hdma_direct(bool on);
