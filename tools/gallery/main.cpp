// zrutil-gallery: shows the window layer's boxes and dialogs, one button each: the message box
// of each button set, the self-closing message, a dialog of numeric fields in several units, the
// progress dialog and status-pane strip, a dialog drawn with each sample skin of examples/skins,
// the variable data mapping dialog, the update prompt, and the controls: the curve editor, the
// histogram and the range slider, each live in a window of its own.
//
//   zrutil-gallery                                  # the gallery window
//   zrutil-gallery --list                           # the items' names
//   zrutil-gallery --show fields --screenshot f.png # one item, its picture saved, then exit
//
// With --screenshot the picture is taken once the item is up, the item is closed and the
// program prints "window <x> <y> <width> <height>" (the item's place on the screen) and exits;
// --grab-screen takes the whole screen instead of the item's rectangle.
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <vector>

#include "zrutil/core/ZRMessageBox.h"
#include "zrutil/curves/KXSplineCubic.h"
#include "zrutil/curves/KXSplineLineSmooth.h"
#include "zrutil/geometry/AUnits.h"
#include "zrutil/ui/AHistogram.h"
#include "zrutil/ui/AProgressReporter.h"
#include "zrutil/ui/APrompt4UpdateDialog.h"
#include "zrutil/ui/ASkinManager.h"
#include "zrutil/ui/ASlider.h"
#include "zrutil/ui/AVariableDataMappingDialog.h"
#include "zrutil/ui/CDialog.h"
#include "zrutil/ui/DrawSplineCtrl.h"
#include "zrutil/ui/NumericFields.h"
#include "zrutil/ui/UiInstall.h"

namespace {

// A dialog of numeric fields: lengths in mm, inches and cm (exponent form when tiny), an angle,
// a percentage and a plain number, each read through the calculator.
class FieldsDialog : public CDialog {
 public:
  double width = 8.5, height = 11.0, bleed = 0.0004, angle = std::numbers::pi / 4, scale = 100,
         copies = 2;

  FieldsDialog() {
    SetWindowText(u"Numeric fields");
    const char16_t* labels[] = {u"Width (mm)", u"Height (in)", u"Bleed (cm)",
                                u"Rotation",   u"Scale",       u"Copies"};
    for (int row = 0; row < 6; ++row) {
      addStatic(0, labels[row], row, 0);
      addEdit(1001 + row, row, 1, 2);
    }
    addStatic(0, u"Type 25.4mm, 2*3 or 50%.", 6, 0, 3);
    addPushButton(IDOK, u"OK", 7, 1);
    addPushButton(IDCANCEL, u"Cancel", 7, 2);
  }

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Length_Double(pDX, 1001, width, 3, -1);
    DDV_MinMax_Length_Double(pDX, width, 0.5, 100, 3, -1, TRUE);
    DDX_Length_Double(pDX, 1002, height, 0, -1);
    DDX_Scientific_Length_Double(pDX, 1003, bleed, 4, 2);
    DDX_Angle_Double(pDX, 1004, angle, 1);
    DDX_Percentile_Double(pDX, 1005, scale, 0);
    DDX_Pure_Double(pDX, 1006, copies, 0);
    DDV_MinMax_Pure_Double(pDX, copies, 1, 99, TRUE);
  }
};

// The sample skins (examples/skins), with their own manager: the process's one looks in the
// application folder.
ASkinManager& sampleSkins() {
  static ASkinManager skins = [] {
    // Installed: beside the program's share folder; else the source tree's samples.
    const QString installed =
        QDir(QCoreApplication::applicationDirPath()).filePath(ZRUTIL_GALLERY_INSTALLED_SKINS);
    const QString folder =
        QFileInfo(installed).isDir() ? QDir::cleanPath(installed) : QString(ZRUTIL_GALLERY_SKINS);
    return ASkinManager(AFilePath(reinterpret_cast<const char16_t*>(folder.utf16())),
                        "libCvCustButton.so");
  }();
  return skins;
}

QColor fromColorRef(unsigned long c) {
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

// A dialog drawn with the selected skin: its background, button and group-box text colours, the
// skin's button face and emblem (the stand-by image for an image the skin lacks).
class SkinnedDialog : public CDialog {
 public:
  explicit SkinnedDialog(const char16_t* skinName) {
    ASkinManager& skins = sampleSkins();
    skins.selectSkin(skinName);
    SetWindowText((u"Skin: " + skins.getSelectedSkin().toU16String()).c_str());
    QDialog* dialog = GetDialog();
    auto* layout = static_cast<QGridLayout*>(dialog->layout());
    QPalette palette = dialog->palette();
    palette.setColor(QPalette::Window, fromColorRef(skins.getDialogColor()));
    dialog->setPalette(palette);
    dialog->setAutoFillBackground(true);

    auto* emblem = new QLabel;
    if (Gdiplus::Bitmap* image = skins.getImage(u"", u"emblem.png")) {
      emblem->setPixmap(QPixmap::fromImage(image->image()));
    }
    layout->addWidget(emblem, 0, 0);
    addStatic(0, u"Output settings for the cutter.", 0, 1, 2);

    auto* group = new QGroupBox(QStringLiteral("Media"));
    QPalette groupPalette = group->palette();
    groupPalette.setColor(QPalette::WindowText, fromColorRef(skins.getGroupBoxTextColor()));
    group->setPalette(groupPalette);
    auto* inner = new QGridLayout(group);
    inner->addWidget(new QLabel(QStringLiteral("Vinyl, 610 mm roll")), 0, 0);
    inner->addWidget(new QLabel(QStringLiteral("Missing image:")), 1, 0);
    auto* standby = new QLabel;
    if (Gdiplus::Bitmap* image = skins.getImage(u"buttons", u"missing.png")) {
      standby->setPixmap(QPixmap::fromImage(image->image()));
    }
    inner->addWidget(standby, 1, 1);
    layout->addWidget(group, 1, 0, 1, 3);

    // The skin's button face under the button text colour.
    for (int column : {1, 2}) {
      CWnd* button =
          addPushButton(column == 1 ? IDOK : IDCANCEL, column == 1 ? u"OK" : u"Cancel", 2, column);
      auto* push = static_cast<QPushButton*>(button->GetWidget());
      QString style =
          QStringLiteral("color: %1;").arg(fromColorRef(skins.getButtonTextColor()).name());
      const AFilePath face = skins.getImagePath(u"buttons", u"ok.png");
      if (skins.getImage(u"buttons", u"ok.png")) {
        style += QStringLiteral(" border-image: url(%1); padding: 6px 18px;")
                     .arg(QString::fromUtf16(static_cast<const char16_t*>(face)));
      }
      push->setStyleSheet(style);
    }
  }
};

struct Item {
  const char* name;
  const char* title;
  std::function<void()> show;
};

// The progress items run on a timer; the reporter lives until the item is closed.
std::unique_ptr<AProgressReporter> g_progress;
std::unique_ptr<QTimer> g_progressTimer;
std::unique_ptr<CWnd> g_paneOwner;

void runProgress(AProgressReporter* reporter) {
  g_progress.reset(reporter);
  g_progress->setPrefix(u"Saving");
  g_progressTimer = std::make_unique<QTimer>();
  auto percent = std::make_shared<int>(0);
  QObject::connect(g_progressTimer.get(), &QTimer::timeout, [percent] {
    if (!g_progress) return;
    // Up to 40 % for the picture, then on to the end.
    if (*percent < 100 && (*percent < 40 || !qEnvironmentVariableIsSet("ZRUTIL_GALLERY_HOLD"))) {
      ++*percent;
    }
    if (g_progress->setProgress(nullptr, *percent) || *percent >= 100) {
      g_progressTimer->stop();
      g_progress.reset();
      g_paneOwner.reset();
    }
  });
  g_progressTimer->start(30);
}

// The controls' windows, and the curves the editor shows; gone before the application.
std::vector<std::unique_ptr<CWnd>> g_controls;
std::vector<std::unique_ptr<KXSpline>> g_curves;

// A host window for controls: a CWnd over a top-level widget that shows the sliders' messages.
class ControlHost : public CWnd {
 public:
  ControlHost(const char* title, int w, int h) {
    auto* window = new QWidget;
    window->setWindowTitle(QString::fromUtf8(title));
    window->resize(w, h);
    status = new QLabel(window);
    status->setGeometry(10, h - 24, w - 20, 20);
    Attach(window, true);
  }
  QLabel* status;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != WM_ASLIDER_CHANGED) return 0;
    auto* slider = static_cast<ASlider*>(GetDlgItem(static_cast<int>(wParam)));
    long v = 0;
    double f = 0;
    if (slider && wParam == 1401) slider->GetlValue(static_cast<int>(lParam), v);
    if (slider && wParam == 1402) slider->GetfValue(static_cast<int>(lParam), f);
    status->setText(wParam == 1401
                        ? QStringLiteral("Slider %1, pointer %2: %3").arg(wParam).arg(lParam).arg(v)
                        : QStringLiteral("Slider %1, pointer %2: %3")
                              .arg(wParam)
                              .arg(lParam)
                              .arg(f, 0, 'f', 2));
    return 0;
  }
};

// Four ink curves, two of them smoothed polylines, with fill: drag, double-click, undo (U).
void showCurveEditor() {
  auto host = std::make_unique<ControlHost>("Curve editor", 640, 480);
  auto editor = std::make_unique<DrawSplineCtrl>();
  editor->Create(RECT{0, 0, 640, 450}, host.get(), 1200);
  const COLORREF colours[] = {RGB(0, 160, 230), RGB(220, 0, 140), RGB(230, 200, 0),
                              RGB(40, 40, 40)};
  for (int c = 0; c < 4; ++c) {
    std::vector<KXSplinePoint> pts;
    for (int i = 0; i < 5; ++i) {
      const double x = i / 4.0;
      pts.emplace_back(x, std::min(1.0, x * (0.55 + 0.12 * c) + 0.05 * std::sin(3.0 * x + c)), true,
                       true);
    }
    pts.front().y = 0;
    KXSpline* curve = c < 2 ? static_cast<KXSpline*>(new KXSplineCubic(pts))
                            : static_cast<KXSpline*>(new KXSplineLineSmooth);
    if (c >= 2) {
      pts[2].SetSmoothness(0.6);
      curve->SetPoints(pts);
    }
    g_curves.emplace_back(curve);
    const COLORREF fill =
        RGB(255 - (255 - GetRValue(colours[c])) / 3, 255 - (255 - GetGValue(colours[c])) / 3,
            255 - (255 - GetBValue(colours[c])) / 3);
    editor->AddSpline(curve, colours[c], colours[c], fill, true);
  }
  host->status->setText(QStringLiteral("Drag points; double-click to add or remove one."));
  host->ShowWindow(SW_SHOW);
  g_controls.push_back(std::move(editor));
  g_controls.push_back(std::move(host));
}

// A colour histogram from Display, and a strip chart fed by a timer.
void showHistogram() {
  auto host = std::make_unique<ControlHost>("Histogram", 300, 260);
  auto bins = std::make_unique<AHistogram>();
  bins->Create(0, RECT{10, 10, 290, 110}, host.get(), 1300, nullptr);
  std::vector<unsigned> counts(256);
  for (int i = 0; i < 256; ++i) {
    counts[static_cast<size_t>(i)] =
        static_cast<unsigned>(400 * std::exp(-std::pow((i - 90) / 30.0, 2)) +
                              250 * std::exp(-std::pow((i - 190) / 20.0, 2)));
  }
  counts[250] = 20000;  // a highlight spike that runs off the scale
  bins->Display(counts.data(), 256);
  auto strip = std::make_unique<AHistogram>();
  strip->Create(0, RECT{10, 120, 290, 220}, host.get(), 1301, nullptr);
  strip->SetRange(0, 100);
  AHistogram* feed = strip.get();
  auto* timer = new QTimer(host->GetWidget());
  QObject::connect(timer, &QTimer::timeout, [feed, t = 0]() mutable {
    ++t;
    feed->SetPos(static_cast<unsigned>(50 + 40 * std::sin(t / 9.0) + (t * 37 % 11)));
  });
  timer->start(40);
  host->status->setText(QStringLiteral("Counts (top) and a strip chart (bottom)"));
  host->ShowWindow(SW_SHOW);
  g_controls.push_back(std::move(bins));
  g_controls.push_back(std::move(strip));
  g_controls.push_back(std::move(host));
}

// An integer slider with two related pointers and ticks, and a real one with its labels.
void showSlider() {
  auto host = std::make_unique<ControlHost>("Range slider", 320, 150);
  auto range = std::make_unique<ASlider>();
  range->Create(RECT{10, 10, 310, 42}, host.get(), 1401);
  range->SetlRange(0, 255);
  range->SetHowMany(2);
  range->SetRelated(1);
  range->SetPointer(11);
  range->SetlValue(1, 200);
  range->SetlValue(2, 40);
  auto real = std::make_unique<ASlider>();
  real->Create(RECT{10, 60, 310, 100}, host.get(), 1402);
  real->SetfRange(0.5, 2.0);
  real->SetHasText(1);
  real->SetPointer(4);
  real->SetfValue(1, 1.2);
  host->status->setText(QStringLiteral("Drag a pointer or click on the track."));
  host->ShowWindow(SW_SHOW);
  g_controls.push_back(std::move(range));
  g_controls.push_back(std::move(real));
  g_controls.push_back(std::move(host));
}

std::vector<Item> items() {
  auto box = [](const char* name, const char* title, const char16_t* text, unsigned style) {
    return Item{name, title, [text, style] { ZRMessageBox(text, u"Gallery", style); }};
  };
  return {
      box("box-ok", "OK, information", u"The job was sent to the cutter.", 0x40),
      box("box-okcancel", "OK / Cancel, exclamation", u"The media is narrower than the job.", 0x31),
      box("box-abortretryignore", "Abort / Retry / Ignore, stop", u"The printer does not answer.",
          0x12),
      box("box-yesnocancel", "Yes / No / Cancel, question", u"Save the changes to the layout?",
          0x23),
      box("box-yesno", "Yes / No, No by default", u"Overwrite the existing file?", 0x124),
      box("box-retrycancel", "Retry / Cancel, stop", u"The file is in use.", 0x15),
      box("box-canceltrycontinue", "Cancel / Try Again / Continue", u"The network share is gone.",
          0x36),
      {"autobox", "A message that closes itself (5 s)",
       [] { ZRAutoMessageBox(5, u"Job 42 was queued.", u"Print server"); }},
      {"fields", "A dialog of numeric fields",
       [] {
         FieldsDialog dialog;
         dialog.DoModal();
       }},
      {"skin-ocean", "A dialog in the Ocean skin",
       [] {
         SkinnedDialog dialog(u"Ocean");
         dialog.DoModal();
       }},
      {"skin-ember", "A dialog in the Ember skin",
       [] {
         SkinnedDialog dialog(u"Ember");
         dialog.DoModal();
       }},
      {"mapping", "The variable data mapping dialog",
       [] {
         AStringArray keywords, columns;
         for (const char16_t* k : {u"<Name>", u"<Street>", u"<City>", u"<Serial>"}) keywords.Add(k);
         for (const char16_t* c : {u"Customer", u"Address", u"Town", u"Postcode", u"Number"}) {
           columns.Add(c);
         }
         std::map<int, int> mapping{{0, 0}, {1, 1}, {2, 2}, {3, -1}};
         showVariableDataMappingDialog(keywords, columns, mapping, nullptr);
       }},
      {"update", "The update prompt",
       [] {
         zr::platform::UpdatePromptPresenter::Prompt prompt;
         prompt.message = u"Version 9.2 adds contour cutting for the new plotters.";
         prompt.linkText = u"What is new in 9.2";
         prompt.link = u"https://example.com/release-notes";
         prompt.reminder = 1;
         APrompt4UpdateDialog dialog(prompt);
         dialog.DoModal();
       }},
      {"progress", "A progress dialog",
       [] { runProgress(new AProgressReporter(eProgressDialog, TRUE, 0, nullptr, TRUE)); }},
      {"progress-pane", "A progress bar over a status pane",
       [] {
         auto* window = new QWidget;
         window->setWindowTitle(QStringLiteral("Host window"));
         window->resize(560, 300);
         auto* status = new QLabel(QStringLiteral("Ready"), window);
         status->setGeometry(0, 276, 560, 24);
         window->show();
         g_paneOwner = std::make_unique<CWnd>();
         g_paneOwner->Attach(window, true);
         AProgressReporter::SetRectStatusPane(RECT{200, 276, 560, 300});
         runProgress(
             new AProgressReporter(eProgressStatusPane, TRUE, 0, g_paneOwner->GetSafeHwnd(), TRUE));
       }},
      {"curve-editor", "The curve editor", showCurveEditor},
      {"histogram", "The histogram", showHistogram},
      {"slider", "The range slider", showSlider},
  };
}

// The item's windows: the modal one, else every visible top-level window but the gallery's.
QRect itemRect(const QWidget* gallery) {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal->frameGeometry();
  QRect all;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w != gallery && w->isVisible()) all |= w->frameGeometry();
  }
  return all;
}

// Takes the picture, closes the item and leaves with the item's rectangle printed.
void shootAndQuit(const QString& file, bool wholeScreen) {
  const QRect r = itemRect(nullptr);
  QScreen* screen = QGuiApplication::primaryScreen();
  QPixmap shot = wholeScreen ? screen->grabWindow(0)
                             : screen->grabWindow(0, r.x(), r.y(), r.width(), r.height());
  const bool saved = !shot.isNull() && shot.save(file);
  std::printf("window %d %d %d %d\n", r.x(), r.y(), r.width(), r.height());
  std::fflush(stdout);
  if (!saved) std::fprintf(stderr, "zrutil-gallery: could not save %s\n", qPrintable(file));
  QCoreApplication::exit(saved ? 0 : 1);
  // A modal item's own loop must end too: its window is closed.
  if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  g_progressTimer.reset();
  g_progress.reset();
  g_paneOwner.reset();
}

}  // namespace

// --list: the items' names and titles; 1 when they could not be written.
int printItems(const std::vector<Item>& all) {
  for (const Item& item : all) std::printf("%-22s %s\n", item.name, item.title);
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

// The command line's options, for the parser that answers --help and --list and for the one that
// runs the gallery.
struct Options {
  QCommandLineOption list{QStringLiteral("list"), QStringLiteral("Print the items' names.")};
  QCommandLineOption show{QStringLiteral("show"), QStringLiteral("Show one item."),
                          QStringLiteral("name")};
  QCommandLineOption screenshot{QStringLiteral("screenshot"),
                                QStringLiteral("Save a picture of the item shown, then exit."),
                                QStringLiteral("file")};
  QCommandLineOption grabScreen{QStringLiteral("grab-screen"),
                                QStringLiteral("The picture is of the whole screen.")};

  void addTo(QCommandLineParser& parser) const {
    parser.setApplicationDescription(
        QStringLiteral("The boxes and dialogs of ZRUTIL's window layer."));
    parser.addHelpOption();
    parser.addOptions({list, show, screenshot, grabScreen});
  }
};

int main(int argc, char** argv) {
  const Options options;
  // --help and --list need no display, so they are answered before the window system is
  // opened (which fails without one). Options only the window system knows (-platform ...)
  // are left to the second parser.
  {
    QCoreApplication early(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zrutil-gallery"));
    QCommandLineParser parser;
    options.addTo(parser);
    if (parser.parse(QCoreApplication::arguments())) {
      if (parser.isSet(QStringLiteral("help"))) parser.showHelp(0);  // prints, exits 0
      if (parser.isSet(options.list)) {
        return printItems(items());
      }
    }
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("zrutil-gallery"));
  zr::ui::install();
  AUnits::initialize();

  QCommandLineParser parser;
  options.addTo(parser);
  parser.process(app);
  const QCommandLineOption& show = options.show;
  const QCommandLineOption& screenshot = options.screenshot;
  const QCommandLineOption& grabScreen = options.grabScreen;

  const std::vector<Item> all = items();
  if (parser.isSet(options.list)) return printItems(all);  // beside the window system's options

  if (parser.isSet(show)) {
    const QString name = parser.value(show);
    const Item* chosen = nullptr;
    for (const Item& item : all) {
      if (name == QLatin1String(item.name)) chosen = &item;
    }
    if (!chosen) {
      std::fprintf(stderr, "zrutil-gallery: no item '%s' (see --list)\n", qPrintable(name));
      return 2;
    }
    if (parser.isSet(screenshot)) {
      if (name.startsWith(QLatin1String("progress"))) qputenv("ZRUTIL_GALLERY_HOLD", "1");
      const QString file = parser.value(screenshot);
      const bool wholeScreen = parser.isSet(grabScreen);
      // The progress dialog appears after its 500 ms delay and fills to 40 %.
      const int wait = name.startsWith(QLatin1String("progress")) ? 2500 : 800;
      QTimer::singleShot(wait, [file, wholeScreen] { shootAndQuit(file, wholeScreen); });
      QTimer::singleShot(0, [chosen] { chosen->show(); });
      const int rc = app.exec();
      g_controls.clear();
      return rc;
    }
    QTimer::singleShot(0, [chosen] { chosen->show(); });
    QTimer::singleShot(0, [] {
      // Leaves when the item is done and no window is left.
      auto* idle = new QTimer(qApp);
      QObject::connect(idle, &QTimer::timeout, [] {
        if (!QApplication::activeModalWidget() && !g_progress) {
          bool anyVisible = false;
          for (QWidget* w : QApplication::topLevelWidgets()) anyVisible |= w->isVisible();
          if (!anyVisible) QCoreApplication::quit();
        }
      });
      idle->start(200);
    });
    const int rc = app.exec();
    g_controls.clear();
    return rc;
  }

  QWidget gallery;
  gallery.setWindowTitle(QStringLiteral("ZRUTIL gallery"));
  auto* layout = new QVBoxLayout(&gallery);
  for (const Item& item : all) {
    auto* button = new QPushButton(QString::fromUtf8(item.title));
    QObject::connect(button, &QPushButton::clicked, [&item] { item.show(); });
    layout->addWidget(button);
  }
  gallery.show();
  const int rc = app.exec();
  g_controls.clear();
  zr::ui::uninstall();
  return rc;
}
