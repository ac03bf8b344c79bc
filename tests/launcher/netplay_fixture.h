// A launcher model with netplay offered over the scripted back end
// (fake_netplay.h), in a scratch working folder (the network settings file
// is written below it), with the UDP probes on the loopback address.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "launcher/netplay/launcher_netplay.h"
#include "launcher/netplay/launcher_udp_port.h"
#include "launcher/netplay/launcher_udp_port_internal.h"
#include "support/cart_builder.h"
#include "tests/launcher/fake_netplay.h"
#include "tests/launcher/launcher_fixtures.h"

namespace launchertest {

class NetplayFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    fakenp::reset();
    np_reset_process_state();
    launcher_udp_probe_loopback_only(true);
    cwd_ = std::make_unique<testkit::ScopedCwd>(dir_.path());
    table_ = fakenp::table();
    d_ = snes_descriptor();
    d_.netplay_enabled = 1;
    d_.netplay = &table_;
    settings_ = zero_settings();
    m_ = init_model(&settings_, &d_);
    st().log.clear();
  }
  void TearDown() override {
    launcher_udp_probe_loopback_only(false);
    cwd_.reset();
  }
  // A model over a table with one slot taken away.
  void rebuild() {
    m_ = init_model(&settings_, &d_);
    st().log.clear();
  }
  static fakenp::State &st() { return fakenp::state(); }
  LauncherModel *m() { return m_.get(); }

  testkit::TempDir dir_;
  std::unique_ptr<testkit::ScopedCwd> cwd_;
  KorvexLauncherCNetplayCallbacks table_{};
  LauncherHostDescriptor d_{};
  HostSettings settings_{};
  std::unique_ptr<LauncherModel> m_;
};

}  // namespace launchertest
