// QtEventPump: the event pump of the window layer. On the GUI thread it runs Qt's event loop for
// the time asked, so windows stay alive during a delay; on other threads it sleeps.
// zr::ui::install() puts it in place.
//
//   zr::platform::EventPump::install(std::make_shared<QtEventPump>());
#pragma once
/// \file
/// \ingroup layer_ui

#include "zrutil/platform/seams/EventPump.h"
#include "zrutil/ui/ZRUiExport.h"

/// Stateless: one instance serves every thread. Installed by zr::ui::install().
/// \ingroup layer_ui
class ZR_UI_API QtEventPump : public zr::platform::EventPump {
 public:
  /// On the GUI thread: processes events until `milliseconds` have passed (0: the events
  /// waiting now); elsewhere, or without a QApplication, sleeps.
  void pumpFor(unsigned milliseconds) override;
};
