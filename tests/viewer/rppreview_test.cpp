// The preview control (zoom arithmetic, scroll positions, pages, messages,
// attaching) and the standard preview window driven through its real
// windows (zoom buttons, page buttons and keys, status bar, save, load,
// closing), with screenshots of each zoom.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/forms.h"
#include "rpprev.h"
#include "rpprntr.h"
#include "viewer_windows.h"

using namespace platform;
using namespace windowdriver;
using namespace viewertest;

namespace {

// Fixture whose report paths are built once for the whole suite and shared by every test through
// the static strings below.
class Preview : public ::testing::Test {
protected:
  // ReportFiles writes the suite's report files into one folder; only the folder and the three
  // file paths are kept after it goes out of scope.
  static void SetUpTestSuite() {
    const ReportFiles files("preview");
    folder = files.folder;
    three = files.three;
    two = files.two;
    notes = files.notes;
  }
  // Pumping after each test lets messages a test posted be handled before the next test starts.
  void TearDown() override { Pump(); }
  static std::string folder, three, two, notes;
};
std::string Preview::folder, Preview::three, Preview::two, Preview::notes;

// Writes the thread's keyboard state so a key posted afterwards is handled as if Ctrl and Shift
// were held or released; the high bit 0x80 marks a key as down.
void SetKeys(bool ctrl, bool shift) {
  BYTE state[256] = {};
  GetKeyboardState(state);
  state[VK_CONTROL] = ctrl ? 0x80 : 0;
  state[VK_SHIFT] = shift ? 0x80 : 0;
  SetKeyboardState(state);
}

} // namespace

TEST_F(Preview, ZoomArithmeticCentringAndScrollPositions) {
  // The host owns the window that the preview lives in; the preview is created with host as its
  // owner and the test never deletes it.
  std::unique_ptr<TForm> host(new TForm(nullptr));
  host->SetBounds(0, 0, 1100, 900);
  auto* p = new TRpPreview(host.get());
  p->SetBounds(0, 0, 500, 400);
  host->Show();
  Pump();
  TRpPreviewImage* image = p->Image();
  EXPECT_EQ(p->Zoom(), 100);
  EXPECT_EQ(p->ZoomState(), rpZoomOther);
  EXPECT_EQ(p->PageNumber(), 1);

  // Without a printer: Letter, its millimetres as pixels.
  p->SetZoom(100);
  // At 100 % the image is the page plus 4 border pixels, centred in the 500 by 400 preview: left
  // is (500 - 220) / 2 = 140 and top is (400 - 283) / 2 = 58.5, kept as 58.
  EXPECT_EQ(image->Width(), 220);
  EXPECT_EQ(image->Height(), 283);
  EXPECT_EQ(image->Left(), 140);
  EXPECT_EQ(image->Top(), 58);
  EXPECT_EQ(image->Zoom(), 100);
  // Zoom requests outside 2..2000 are ignored and the previous zoom stays: 1 leaves 100, 2001
  // leaves 2, and 0 and -5 leave 2000.
  struct ZoomCase {
    int asked, expected;
  } zooms[] = {{1, 100}, {2, 2}, {2001, 2}, {2000, 2000}, {0, 2000}, {-5, 2000}, {73, 73}};
  for (const ZoomCase& z : zooms) {
    p->SetZoom(z.asked);
    EXPECT_EQ(p->Zoom(), z.expected) << z.asked;
  }

  TRpPrinter printer;
  printer.Load(three);
  ASSERT_EQ(printer.PageCount, 3);
  ASSERT_EQ(printer.GetPaperSize(), TRpPaperSize::A4);
  // Attaching links both ways: the printer records the preview as its client and the image takes
  // the current page at once.
  p->SetRpPrinter(&printer);
  EXPECT_EQ(printer.PreviewClient, p);
  EXPECT_TRUE(printer.ShowingPreview);
  EXPECT_TRUE(image->PageShown());
  // A4 at 50 % on a 96 pixel-per-inch screen.
  printer.XScale = printer.YScale = 96.0L / 254.0L;
  p->SetZoom(50);
  // The A4 width of 2100 units at 96 / 254 pixels per unit is about 794 pixels; half of that is
  // about 397, plus 4 gives 401. The height, 565, is taller than the preview, so the image is not
  // centred vertically and top stays 0.
  EXPECT_EQ(image->Width(), 401);
  EXPECT_EQ(image->Height(), 565);
  EXPECT_EQ(image->Left(), 49);
  EXPECT_EQ(image->Top(), 0);

  // A page of 800 x 1100 screen pixels at 100 %, in a preview of 500 x 400.
  printer.XScale = 800.0L / 2100.0L;
  printer.YScale = 1100.0L / 2970.0L;
  // Expected image sizes are the page size times the zoom plus 4, for example 800 * 0.35 + 4 = 284
  // and 1100 * 0.35 + 4 = 389, centred as (500 - 284) / 2 = 108 and (400 - 389) / 2 = 5. For the
  // width case 800 * 0.56 + 4 = 452, and the 620 pixel height leaves top at 0.
  struct FitCase {
    const char* name;
    int width, height;
    bool fit;
    int zoom, imageW, imageH, left, top;
  } fits[] = {
      {"fit", 500, 400, true, 35, 284, 389, 108, 5},
      {"width", 500, 400, false, 56, 452, 620, 24, 0},
      {"fit taller", 500, 800, true, 59, 476, 653, 12, 73},
  };
  for (const FitCase& f : fits) {
    p->SetBounds(0, 0, f.width, f.height);
    f.fit ? p->ZoomToFit() : p->ZoomToWidth();
    EXPECT_EQ(p->Zoom(), f.zoom) << f.name;
    EXPECT_EQ(p->ZoomState(), f.fit ? rpZoomToFit : rpZoomToWidth) << f.name;
    EXPECT_EQ(image->Width(), f.imageW) << f.name;
    EXPECT_EQ(image->Height(), f.imageH) << f.name;
    EXPECT_EQ(image->Left(), f.left) << f.name;
    EXPECT_EQ(image->Top(), f.top) << f.name;
  }
  // A resize in the fit state fits again.
  p->SetBounds(0, 0, 500, 400);
  EXPECT_EQ(p->Zoom(), 35);
  p->SetBounds(0, 0, 500, 800);
  EXPECT_EQ(p->Zoom(), 59);
  // In the other state it keeps the zoom and centres the image again.
  p->SetZoom(40);
  EXPECT_EQ(p->ZoomState(), rpZoomOther);
  p->SetBounds(0, 0, 600, 500);
  EXPECT_EQ(p->Zoom(), 40);
  // At 40 % the image is 800 * 0.4 + 4 = 324 wide; left is (600 - 324) / 2 = 138, then (700 - 324)
  // / 2 = 188 after the wider resize.
  EXPECT_EQ(image->Width(), 324);
  EXPECT_EQ(image->Left(), 138);
  p->SetBounds(0, 0, 700, 500);
  EXPECT_EQ(image->Left(), 188);
  // A zoom computed outside 2..2000 is dropped, the state still changes.
  p->SetBounds(0, 0, 8, 8);
  p->ZoomToFit();
  EXPECT_EQ(p->Zoom(), 40);
  EXPECT_EQ(p->ZoomState(), rpZoomToFit);
  // Restores the normal size and zoom so the scroll cases start from a known layout.
  p->SetBounds(0, 0, 500, 400);
  p->SetZoom(100);

  // Scroll positions go back to 0 on a page change and on a zoom change.
  struct ScrollCase {
    const char* name;
    // The page-change action toggles between pages 2 and 3, so it always asks for a page other
    // than the current one.
    std::function<void()> action;
  } scrolls[] = {{"page change", [&] { p->SetPageNumber(p->PageNumber() == 2 ? 3 : 2); }},
                 {"zoom change", [&] { p->SetZoom(250); }},
                 {"update zoom", [&] { p->UpdateZoom(); }}};
  for (const ScrollCase& s : scrolls) {
    // Zoom 300 makes the image larger than the 500 by 400 preview, so scroll positions of 60 and
    // 70 can actually hold; the assertions make sure they did before the action resets them.
    p->SetZoom(300);
    p->SetHorzPosition(60);
    p->SetVertPosition(70);
    ASSERT_EQ(p->HorzPosition(), 60) << s.name;
    ASSERT_EQ(p->VertPosition(), 70) << s.name;
    s.action();
    EXPECT_EQ(p->HorzPosition(), 0) << s.name;
    EXPECT_EQ(p->VertPosition(), 0) << s.name;
  }
  // Detaching before the printer goes out of scope keeps the printer from pointing at the preview.
  p->SetRpPrinter(nullptr);
}

TEST_F(Preview, PagesMessagesAndAttaching) {
  std::unique_ptr<TForm> host(new TForm(nullptr));
  host->SetBounds(0, 0, 700, 700);
  auto* p = new TRpPreview(host.get());
  p->SetBounds(0, 0, 500, 400);
  host->Show();
  Pump();
  TRpPreviewImage* image = p->Image();
  // Without a printer no page is taken.
  p->SetPageNumber(2);
  EXPECT_EQ(p->PageNumber(), 1);
  EXPECT_FALSE(image->PageShown());

  TRpPrinter printer;
  printer.Load(three);
  int afterPreview = 0;
  printer.AfterPreview = [&](TRpPrinter*) { ++afterPreview; };
  p->SetRpPrinter(&printer);
  ASSERT_TRUE(image->PageShown());

  // Out-of-range pages (0, -1, and 4 for a three-page report) and a request for the current page
  // keep the same page object; newPage marks the cases where a different page is loaded.
  struct PageCase {
    int asked, expected;
    bool newPage;
  } pages[] = {{0, 1, false}, {-1, 1, false}, {4, 1, false}, {1, 1, false}, {3, 3, true}, {2, 2, true}};
  for (const PageCase& c : pages) {
    const TMetafile* before = image->Page();
    p->SetPageNumber(c.asked);
    EXPECT_EQ(p->PageNumber(), c.expected) << c.asked;
    EXPECT_EQ(image->PageNumber(), c.expected) << c.asked;
    if (!c.newPage)
      EXPECT_EQ(image->Page(), before) << c.asked;
  }
  // The page on screen when the image shows none is loaded again.
  printer.Status = mpReady;
  image->SetPageNumber(2);
  printer.Status = mpFinished;
  EXPECT_FALSE(image->PageShown());
  p->SetPageNumber(2);
  EXPECT_TRUE(image->PageShown());

  // Page-available and progress messages: low 16 bits of the first parameter.
  std::vector<int> available, progress;
  p->OnPageAvailable = [&](TRpPreview* sender, int n) {
    EXPECT_EQ(sender, p);
    available.push_back(n);
  };
  p->OnProgressUpdate = [&](TRpPreview* sender, int n) {
    EXPECT_EQ(sender, p);
    progress.push_back(n);
  };
  p->SetZoom(100);
  const TMetafile* shown = image->Page();
  // Only the low 16 bits of the WPARAM count: 65537 is 0x10001 and reports page 1, and 65536 + 42
  // reports 42.
  SendMessageA(p->Handle(), WM_RPPAGEAVAILABLE, 3, 0);
  SendMessageA(p->Handle(), WM_RPPAGEAVAILABLE, 65537, 0);
  SendMessageA(p->Handle(), WM_RPPROGRESSUPDATE, 65536 + 42, 0);
  // Neither message changed the page on screen or the zoom state, because no page was awaited.
  EXPECT_EQ(available, (std::vector<int>{3, 1}));
  EXPECT_EQ(progress, (std::vector<int>{42}));
  EXPECT_EQ(image->Page(), shown);
  EXPECT_EQ(p->ZoomState(), rpZoomOther);
  // A page not given before is shown, at page width, when it becomes available.
  printer.Status = mpReady;
  image->SetPageNumber(2);
  printer.Status = mpFinished;
  // With only one page available, the posted message for page 2 is ignored. Once two pages are
  // available, the same message loads the awaited page and switches to zoom to width.
  printer.AvailablePages = 1;
  PostMessageA(p->Handle(), WM_RPPAGEAVAILABLE, 2, 0);
  Pump();
  EXPECT_FALSE(image->PageShown());
  printer.AvailablePages = 2;
  PostMessageA(p->Handle(), WM_RPPAGEAVAILABLE, 2, 0);
  Pump();
  EXPECT_TRUE(image->PageShown());
  EXPECT_EQ(p->ZoomState(), rpZoomToWidth);

  // Detaching while the printer produces pages cancels the production.
  printer.Status = mpBusy;
  p->SetRpPrinter(nullptr);
  EXPECT_TRUE(printer.CancelRequested);
  printer.Status = mpFinished;
  EXPECT_EQ(printer.PreviewClient, nullptr);
  EXPECT_FALSE(printer.ShowingPreview);
  // AfterPreview has run once by now, for this one detach; the count is checked again after the
  // second preview is deleted.
  EXPECT_EQ(afterPreview, 1);
  EXPECT_FALSE(image->PageShown());

  // Freeing the preview detaches it.
  auto* second = new TRpPreview(host.get());
  second->SetRpPrinter(&printer);
  EXPECT_EQ(printer.PreviewClient, second);
  // Deleting a preview detaches it, clearing PreviewClient and firing AfterPreview a second time.
  delete second;
  EXPECT_EQ(printer.PreviewClient, nullptr);
  EXPECT_EQ(afterPreview, 2);

  // A printer freed first lets go of the preview.
  auto* gone = new TRpPrinter();
  gone->Load(two);
  p->SetRpPrinter(gone);
  // Deleting the printer clears the preview's printer pointer, so the page request that follows
  // falls back to page 1 as if no printer had ever been attached.
  delete gone;
  EXPECT_EQ(p->RpPrinter(), nullptr);
  p->SetPageNumber(2);
  EXPECT_EQ(p->PageNumber(), 1);
}

namespace {

// An export filter that only counts its live instances.
class CsvFilter : public TRpExportFilter {
public:
  explicit CsvFilter(const std::string& fileName) : TRpExportFilter(fileName) { ++alive; }
  ~CsvFilter() override { --alive; }
  std::string GetFilterName() override { return "Comma separated"; }
  std::string GetExtension() override { return "CSV"; }
  static int alive;
};
int CsvFilter::alive = 0;

// Pixel checks of the page image where this code draws: the frame, the
// shadow, white paper, and the page's fill box where the page puts it.
void CheckPaint(TRpPreview* p, int seed, const std::string& shot) {
  Capture c = CaptureWindow(p->Handle());
  EXPECT_TRUE(SaveArtefact(c, shot));
  RECT r = ImageBounds(p);
  const int w = r.right - r.left, h = r.bottom - r.top;
  auto visible = [&](int x, int y) { return x >= 0 && y >= 0 && x < c.width && y < c.height; };
  // Maps fractions of the image to screen points inside the area left after the 4 border pixels,
  // so 0.95 and 0.03 still land on paper and not on the frame or the shadow.
  auto at = [&](double fx, double fy) {
    return POINT{r.left + static_cast<int>(fx * (w - 4)), r.top + static_cast<int>(fy * (h - 4))};
  };
  ASSERT_TRUE(visible(r.left, r.top)) << shot;
  EXPECT_EQ(c.At(r.left, r.top), RGB(0, 0, 0)) << shot << " frame";
  POINT fill = at(0.35, 0.2);
  EXPECT_EQ(c.At(fill.x, fill.y), PageFill(seed)) << shot << " page fill";
  POINT paper = at(0.95, 0.03);
  EXPECT_EQ(c.At(paper.x, paper.y), RGB(255, 255, 255)) << shot << " paper";
  // The shadow checks run only when the edge is inside the capture. Black at right - 1 and right -
  // 3, with no black at the top-right corner, shows that the shadow is offset downward and not
  // simply a thicker frame.
  if (visible(r.right - 1, r.top + 20)) {
    EXPECT_EQ(c.At(r.right - 1, r.top + 20), RGB(0, 0, 0)) << shot << " right shadow";
    EXPECT_EQ(c.At(r.right - 3, r.top + 20), RGB(0, 0, 0)) << shot << " right frame";
    EXPECT_NE(c.At(r.right - 1, r.top), RGB(0, 0, 0)) << shot << " shadow offset";
  }
  if (visible(r.left + 20, r.bottom - 1)) {
    EXPECT_EQ(c.At(r.left + 20, r.bottom - 1), RGB(0, 0, 0)) << shot << " bottom shadow";
    EXPECT_NE(c.At(r.left, r.bottom - 1), RGB(0, 0, 0)) << shot << " shadow offset";
  }
}

} // namespace

TEST_F(Preview, StandardWindowZoomPagesSaveLoadAndClose) {
  BoxRecorder boxes;
  TRpPrinter printer;
  printer.Load(three);
  TRpStandardPreviewInterface factory;
  // Show returns the window as a base type; the cast fails and the test stops if the factory made
  // some other window.
  auto* window = dynamic_cast<TRpStandardPreview*>(factory.Show(&printer));
  ASSERT_NE(window, nullptr);
  Pump();
  TRpPreview* p = window->RpPreview;

  EXPECT_EQ(WindowText(window->Handle()), "Print Preview");
  EXPECT_TRUE(IsZoomed(window->Handle()));
  // The status bar has two panels: panel 0 holds the progress text and panel 1 holds "Page n of
  // m".
  EXPECT_EQ(window->StatusBar->PanelText(1), "Page 1 of 3");
  EXPECT_EQ(window->StatusBar->PanelText(0), "0%");
  // The window opens with the ZoomToWidth button down, while the preview still reports zoom 100 in
  // rpZoomOther; these checks fix that starting state.
  EXPECT_TRUE(window->ZoomToWidth->Down());
  EXPECT_FALSE(window->Zoom100->Down());
  EXPECT_EQ(p->Zoom(), 100);
  EXPECT_EQ(p->ZoomState(), rpZoomOther);
  EXPECT_TRUE(window->Print->Enabled());
  EXPECT_FALSE(window->PrintSetup->Enabled());
  EXPECT_EQ(printer.PreviewClient, p);
  EXPECT_EQ(WindowText(window->ExitButton->Handle()), "&Close");
  struct HintCase {
    TToolButton* button;
    const char* hint;
  } hints[] = {{window->ZoomFit, "Zoom to fit"},    {window->Zoom100, "100%"},
               {window->ZoomToWidth, "Zoom to width"}, {window->FirstPage, "First page"},
               {window->PreviousPage, "Previous page"}, {window->ToolButton2, "Next page"},
               {window->LastPage, "Last page"},        {window->PrintSetup, "Printer setup"},
               {window->Print, "Print"},               {window->SaveReport, "Save Report"},
               {window->LoadReport, "Load Report"}};
  for (const HintCase& k : hints)
    EXPECT_EQ(k.button->Hint, k.hint);
  EXPECT_EQ(window->Images->Count(), 11);
  EXPECT_TRUE(SaveArtefact(CaptureWindow(window->Handle()), "preview_window"));

  // Posts a click at the centre of the button's rectangle on the toolbar, so the toolbar's own
  // click handling runs, then pumps until the click has been handled.
  auto click = [&](TToolButton* b) {
    RECT br = window->ToolBar1->ButtonRect(b);
    PostClickAt(window->ToolBar1->Handle(), POINT{(br.left + br.right) / 2, (br.top + br.bottom) / 2});
    Pump();
  };

  // Zoom buttons, with a screenshot of each zoom.
  CheckPaint(p, 1, "preview_start");
  click(window->ZoomFit);
  EXPECT_EQ(p->ZoomState(), rpZoomToFit);
  EXPECT_TRUE(window->ZoomFit->Down());
  EXPECT_LE(p->Image()->Width(), p->Width());
  EXPECT_LE(p->Image()->Height(), p->Height());
  // The page is taller than it is wide, so zoom to fit is limited by height and fills at least 90
  // % of it.
  EXPECT_GE(p->Image()->Height(), p->Height() * 90 / 100);
  CheckPaint(p, 1, "preview_zoom_fit");
  click(window->Zoom100);
  EXPECT_EQ(p->Zoom(), 100);
  EXPECT_TRUE(window->Zoom100->Down());
  EXPECT_FALSE(window->ZoomFit->Down());
  EXPECT_EQ(p->Image()->Width(), printer.XSize(printer.PaperWidthValue()) + 4);
  CheckPaint(p, 1, "preview_zoom_100");
  click(window->ZoomToWidth);
  EXPECT_EQ(p->ZoomState(), rpZoomToWidth);
  // Zoom to width makes the page about 90 % of the preview width; the tolerance allows 1 % plus 2
  // pixels for rounding.
  EXPECT_NEAR(p->Image()->Width() - 4, p->Width() * 0.9, p->Width() * 0.01 + 2);
  CheckPaint(p, 1, "preview_zoom_width");
  click(window->ZoomFit);

  // Page buttons and keys.
  struct NavCase {
    TToolButton* button; // or a key
    WORD key;
    bool ctrl, shift;
    int page;
  } nav[] = {{window->ToolButton2, 0, false, false, 2}, {window->ToolButton2, 0, false, false, 3},
             {window->ToolButton2, 0, false, false, 3}, {nullptr, VK_NEXT, false, false, 3},
             {window->PreviousPage, 0, false, false, 2}, {nullptr, VK_HOME, false, false, 1},
             {window->PreviousPage, 0, false, false, 1}, {nullptr, VK_END, false, false, 3},
             {nullptr, VK_PRIOR, false, false, 2},       {nullptr, VK_PRIOR, true, false, 1},
             {nullptr, VK_NEXT, true, false, 3},         {window->FirstPage, 0, false, false, 1},
             {window->LastPage, 0, false, false, 3},     {nullptr, VK_PRIOR, true, true, 2},
             {nullptr, VK_NEXT, true, true, 3},          {nullptr, VK_NEXT, false, true, 3},
             {nullptr, VK_PRIOR, false, false, 2}};
  int step = 0;
  for (const NavCase& k : nav) {
    const std::string what = k.button ? k.button->Hint : "key " + std::to_string(k.key) +
                                                             (k.ctrl ? " ctrl" : "") + (k.shift ? " shift" : "");
    ++step;
    if (k.button) {
      click(k.button);
    } else {
      SetKeys(k.ctrl, k.shift);
      PostKey(p->Handle(), k.key);
      Pump();
      // Releasing the modifiers after each key keeps them from affecting later clicks and tests.
      SetKeys(false, false);
    }
    EXPECT_EQ(p->PageNumber(), k.page) << step << ": " << what;
    EXPECT_EQ(window->StatusBar->PanelText(1), "Page " + std::to_string(k.page) + " of 3") << step << ": " << what;
  }
  CheckPaint(p, 2, "preview_page_2");

  // Progress: steps of at least 5, empty at 0 and 100.
  struct ProgressCase {
    int p;
    const char* text;
  } progress[] = {{3, "0%"}, {4, "0%"}, {5, "5%"}, {9, "5%"}, {10, "10%"}, {100, ""}};
  for (const ProgressCase& k : progress) {
    SendMessageA(p->Handle(), WM_RPPROGRESSUPDATE, static_cast<WPARAM>(k.p), 0);
    EXPECT_EQ(window->StatusBar->PanelText(0), k.text) << k.p;
  }

  // Save: the report file, byte for byte; a file type outside the library
  // saves the report file too; a cancelled dialog writes nothing.
  {
    DialogScript dialogs;
    const std::string saved = folder + "saved.rpf", other = folder + "other.rpf", none = folder + "none.rpf";
    // DialogScript answers each dialog in order. The empty answer is a cancel. Filter index 4 is
    // past the single entry listed when no export filter is registered, and it still saves the
    // report file.
    dialogs.answers = {saved, other, ""};
    dialogs.filterIndexes = {1, 4, 1};
    for (int i = 0; i < 3; ++i)
      click(window->SaveReport);
    ASSERT_EQ(dialogs.requests.size(), 3u);
    EXPECT_TRUE(dialogs.requests[0].save);
    EXPECT_EQ(dialogs.requests[0].title, "Save report");
    EXPECT_EQ(dialogs.requests[0].filter, RpExportFilterLibrary.GetSaveDialogFilter());
    EXPECT_EQ(ParseFilter(dialogs.requests[0].filter).size(), 1u);
    EXPECT_EQ(dialogs.requests[0].defaultExt, "RPF");
    const rptest::Bytes original = rptest::ReadFileBytes(three);
    EXPECT_EQ(rptest::ReadFileBytes(saved), original);
    EXPECT_EQ(rptest::ReadFileBytes(other), original);
    EXPECT_FALSE(rptest::FileExists(none));
    EXPECT_TRUE(boxes.errors.empty());
  }

  // With one export filter registered, file type 2 exports through it and
  // a type past the registered ones saves the report file.
  {
    // Registering the filter adds a second entry to the save dialog filter, so index 2 selects the
    // CSV filter and index 3 is past the list.
    RpExportFilterLibrary.AddFilter(&RpExportFilterCreate<CsvFilter>);
    std::vector<std::string> exported;
    // The handler only records the target file name, and pages.csv stays absent.
    printer.OnExportToFilter = [&](TRpExportFilter* filter) { exported.push_back(filter->FileName()); };
    DialogScript dialogs;
    const std::string csv = folder + "pages.csv", past = folder + "past.rpf";
    dialogs.answers = {csv, past};
    dialogs.filterIndexes = {2, 3};
    click(window->SaveReport);
    click(window->SaveReport);
    // Removing the filter and clearing the handler leaves the library and the printer as later
    // sections expect.
    RpExportFilterLibrary.RemoveFilter(&RpExportFilterCreate<CsvFilter>);
    printer.OnExportToFilter = nullptr;
    ASSERT_EQ(dialogs.requests.size(), 2u);
    EXPECT_EQ(ParseFilter(dialogs.requests[0].filter).size(), 2u);
    EXPECT_EQ(exported, std::vector<std::string>{csv});
    EXPECT_EQ(CsvFilter::alive, 0);
    EXPECT_FALSE(rptest::FileExists(csv));
    EXPECT_EQ(rptest::ReadFileBytes(past), rptest::ReadFileBytes(three));
  }

  // Load: a missing file, another report, a file that is no report, and the
  // first report again.
  {
    DialogScript dialogs;
    // Each Load click takes the next answer: a missing file, the two-page report, a non-report,
    // then the three-page report.
    dialogs.answers = {folder + "missing.rpf", two, notes, three};
    click(window->LoadReport);
    EXPECT_EQ(boxes.messages, (std::vector<std::string>{"File does not exist"}));
    // The failed load keeps the report on screen, so the page stays at 2 of 3, where the
    // navigation table ended.
    EXPECT_EQ(window->StatusBar->PanelText(1), "Page 2 of 3");
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_FALSE(dialogs.requests[0].save);
    EXPECT_EQ(dialogs.requests[0].title, "Load report");
    EXPECT_EQ(dialogs.requests[0].filter, "Report file (*.RPF)|*.RPF");
    // The load dialog does not require the file to exist, so the window itself reports "File does
    // not exist".
    EXPECT_EQ(dialogs.requests[0].options & (ofFileMustExist | ofPathMustExist), 0u);
    EXPECT_TRUE(dialogs.requests[0].defaultExt.empty());

    const int zoom = p->Zoom();
    click(window->LoadReport);
    EXPECT_EQ(window->StatusBar->PanelText(1), "Page 1 of 2");
    EXPECT_EQ(p->PageNumber(), 1);
    // Loading another report resets the page to 1 but keeps the zoom.
    EXPECT_EQ(p->Zoom(), zoom);
    EXPECT_TRUE(window->Print->Enabled());
    EXPECT_TRUE(window->SaveReport->Enabled());
    EXPECT_FALSE(window->PrintSetup->Enabled());
    CheckPaint(p, 7, "preview_loaded_other");

    // A file that is no report: the error box, and the report on screen
    // stays as it was.
    click(window->LoadReport);
    EXPECT_EQ(boxes.errors.size(), 1u);
    EXPECT_TRUE(window->Print->Enabled());
    EXPECT_TRUE(window->SaveReport->Enabled());
    // After the failed load, the printer still holds the two-page report.
    EXPECT_EQ(printer.PageCount, 2);
    EXPECT_EQ(window->StatusBar->PanelText(1), "Page 1 of 2");
    CheckPaint(p, 7, "preview_load_failed");

    click(window->LoadReport);
    EXPECT_EQ(boxes.errors.size(), 1u);
    EXPECT_TRUE(window->Print->Enabled());
    EXPECT_TRUE(window->SaveReport->Enabled());
    EXPECT_EQ(window->StatusBar->PanelText(1), "Page 1 of 3");
    CheckPaint(p, 1, "preview_loaded_again");
  }

  // Closing frees the window and detaches the preview.
  PostClick(window->ExitButton->Handle());
  // The window closes asynchronously, so messages are pumped up to 20 times until the form is
  // freed.
  for (int i = 0; i < 20 && TForm::Alive(window); ++i)
    Pump();
  EXPECT_FALSE(TForm::Alive(window));
  EXPECT_EQ(printer.PreviewClient, nullptr);
  EXPECT_FALSE(printer.ShowingPreview);
}

TEST_F(Preview, TitleCaptionAndEscCloses) {
  TRpPrinter printer;
  printer.Load(two);
  // A non-empty title replaces "Print Preview" as the window caption.
  printer.Title = "Quarterly figures";
  TRpStandardPreviewInterface factory;
  auto* window = dynamic_cast<TRpStandardPreview*>(factory.Show(&printer));
  ASSERT_NE(window, nullptr);
  Pump();
  EXPECT_EQ(WindowText(window->Handle()), "Quarterly figures");
  EXPECT_EQ(window->StatusBar->PanelText(1), "Page 1 of 2");
  // Escape sent to the preview closes the whole window and detaches it from the printer.
  PostKey(window->RpPreview->Handle(), VK_ESCAPE);
  for (int i = 0; i < 20 && TForm::Alive(window); ++i)
    Pump();
  EXPECT_FALSE(TForm::Alive(window));
  EXPECT_EQ(printer.PreviewClient, nullptr);
}

TEST_F(Preview, PrinterFreedWhileTheWindowIsOpen) {
  BoxRecorder boxes;
  auto* printer = new TRpPrinter();
  printer->Load(three);
  TRpStandardPreviewInterface factory;
  auto* window = dynamic_cast<TRpStandardPreview*>(factory.Show(printer));
  ASSERT_NE(window, nullptr);
  Pump();
  // Deleting the printer while the window is open clears the preview's printer pointer. The page
  // keys that follow leave the status at "Page 1 of 3", and closing the window shows no error box.
  delete printer;
  EXPECT_EQ(window->RpPreview->RpPrinter(), nullptr);
  for (WORD key : {VK_NEXT, VK_END, VK_HOME})
    PostKey(window->RpPreview->Handle(), key);
  Pump();
  EXPECT_EQ(window->StatusBar->PanelText(1), "Page 1 of 3");
  window->ExitButton->Click();
  for (int i = 0; i < 20 && TForm::Alive(window); ++i)
    Pump();
  EXPECT_FALSE(TForm::Alive(window));
  EXPECT_TRUE(boxes.errors.empty());
}
