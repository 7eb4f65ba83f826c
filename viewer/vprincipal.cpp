/*
 * Builds the main window in code: a report label, a bevel with the logo, five buttons and the open
 * and save dialogs. Double-clicking the report label loads the chosen file into one TRpPrinter
 * that the preview, print and save handlers then use. Those buttons are enabled only when the last
 * load set FileLoaded, so their handlers are never reached before the printer exists. The global
 * Form1 is cleared when the form it points to is destroyed.
 */
#include "vprincipal.h"

#include <string>

#include "platform/application.h"

using namespace platform;

// Reset to null by the destructor when it points at the form being destroyed.
TForm1* Form1 = nullptr;

const char* const SVprInvalidFile = "Archivo no v\xE1lido. Pruebe con otro archivo";

namespace {

// Loads a bitmap resource by name from the application module; when the resource cannot be loaded
// the bitmap is left as it was.
void LoadGlyph(TBitmap& bitmap, const char* name) {
  if (HBITMAP handle = static_cast<HBITMAP>(
          LoadImageA(Application().Instance(), name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)))
    bitmap.Assign(handle, true);
}

// Every button is created with the form as its owner. GlyphChanged is called only after both the
// bitmap and NumGlyphs are set, and buttons without a glyph name get neither.
TBitBtn* MakeButton(TForm1* form, const char* name, int left, int top, int width, int height, const char* caption,
                    const char* glyph) {
  auto* b = new TBitBtn(form);
  b->Name = name;
  b->SetBounds(left, top, width, height);
  b->SetCaption(caption);
  if (glyph) {
    LoadGlyph(b->Glyph(), glyph);
    b->NumGlyphs = 2;
    b->GlyphChanged();
  }
  return b;
}

} // namespace

TForm1::TForm1(TComponent* owner) : TForm(owner) {
  Name = "Form1";
  SetBounds(394, 470, Width(), Height());
  SetCaption("Visualizador de Reportes de KVL/ZQ");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetSystemMenuOnly();
  SetClientSize(385, 210);
  Position = TPosition::poScreenCenter;
  SetColor(clSilver);
  TFont font;
  font.Name = "Verdana";
  font.Height = -11;
  font.Color = clWindowText;
  SetFont(font);

  Label1 = new TLabel(this);
  Label1->Name = "Label1";
  Label1->SetBounds(4, 12, 51, 13);
  // Copies of the form font are used, so the bold label and the light report caption differ from
  // the form font only in the one field each changes.
  TFont bold = font;
  bold.Bold = true;
  Label1->SetFont(bold);
  Label1->SetCaption("Reporte");

  Bevel1 = new TBevel(this);
  Bevel1->Name = "Bevel1";
  Bevel1->SetBounds(0, 169, 385, 41);
  Bevel1->SetAlign(TAlign::alBottom);
  Bevel1->Shape = TBevelShape::bsTopLine;

  NReporte = new TLabel(this);
  NReporte->Name = "NReporte";
  NReporte->SetBounds(64, 4, 317, 30);
  NReporte->Alignment = TAlignment::taCenter;
  NReporte->Layout = TTextLayout::tlCenter;
  NReporte->WordWrap = true;
  NReporte->SetColor(clBtnShadow);
  TFont light = font;
  light.Color = clBtnHighlight;
  NReporte->SetFont(light);
  NReporte->SetCaption("[doble click para seleccionar]");
  // The lambdas capture this, so the handlers run on this form.
  NReporte->OnDblClick = [this](TObject* sender) { NReporteDblClick(sender); };

  Image1 = new TImage(this);
  Image1->Name = "Image1";
  Image1->SetBounds(7, 178, 82, 25);
  Image1->AutoSize = true;
  if (HBITMAP logo = static_cast<HBITMAP>(
          LoadImageA(Application().Instance(), "PAGENOOKLOGO", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION))) {
    Image1->Picture().Assign(logo, true);
    Image1->PictureChanged();
  }

  Panel1 = new TPanel(this);
  Panel1->Name = "Panel1";
  Panel1->SetBounds(280, 43, 92, 121);
  Panel1->SetVisible(false);

  Preview = MakeButton(this, "Preview", 7, 57, 128, 25, "Vista &preliminar", "GLYPHPREVIEW");
  Preview->SetEnabled(false);
  Preview->SetTabOrder(1);
  Preview->OnClick = [this](TObject* sender) { PreviewClick(sender); };

  Imprimir = MakeButton(this, "Imprimir", 7, 95, 128, 25, "&Imprimir", "GLYPHPRINT");
  Imprimir->SetEnabled(false);
  Imprimir->SetTabOrder(2);
  Imprimir->OnClick = [this](TObject* sender) { ImprimirClick(sender); };

  Guardar = MakeButton(this, "Guardar", 163, 137, 150, 25, "&Guardar a archivo", nullptr);
  Guardar->SetEnabled(false);
  Guardar->SetVisible(false);
  Guardar->SetTabOrder(3);
  Guardar->OnClick = [this](TObject* sender) { GuardarClick(sender); };

  ExportarA = MakeButton(this, "ExportarA", 7, 137, 150, 25, "&Exportar a...", nullptr);
  ExportarA->SetEnabled(false);
  ExportarA->SetVisible(false);
  ExportarA->SetTabOrder(4);

  BitBtn5 = MakeButton(this, "BitBtn5", 303, 179, 75, 25, "&Salir", "GLYPHEXIT");
  BitBtn5->ModalResult = 1;
  BitBtn5->SetTabOrder(5);
  BitBtn5->OnClick = [this](TObject* sender) { BitBtn5Click(sender); };

  SaveDialog = new TSaveDialog(this);
  SaveDialog->Name = "SaveDialog";
  SaveDialog->DefaultExt = ".rpf";
  SaveDialog->Filter = "Reportes KVL|*.rpf";

  OpenDialog = new TOpenDialog(this);
  OpenDialog->Name = "OpenDialog";
  OpenDialog->DefaultExt = ".rpf";
  OpenDialog->Filter = "Reportes de KVL|*.rpf";
  // With these options the dialog returns only paths and files that exist, and NReporteDblClick
  // relies on that before it loads.
  OpenDialog->Options = ofPathMustExist | ofFileMustExist | ofEnableSizing;

  // The bevel is drawn under the logo and the exit button that stand on it.
  SetWindowPos(Bevel1->Handle(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The printer is released here explicitly and the pointer nulled.
TForm1::~TForm1() {
  if (Reporte) {
    Reporte->Release();
    Reporte = nullptr;
  }
  if (Form1 == this)
    Form1 = nullptr;
}

// Cancelling the dialog changes nothing, so the previous report and button states stay. The
// printer is made on the first choice and reused later. Cleanup runs before Load, so a failed load
// keeps nothing of the previous report. A load that throws is treated like one that leaves
// FileLoaded false. Guardar and ExportarA are enabled here too but stay hidden.
void TForm1::NReporteDblClick(TObject*) {
  if (!OpenDialog->Execute(Handle()))
    return;
  if (!Reporte)
    Reporte = new TRpPrinter();
  Reporte->Cleanup();
  try {
    Reporte->Load(OpenDialog->FileName);
  } catch (...) {
    // A file that does not load is shown as invalid below.
  }
  const bool loaded = Reporte->FileLoaded;
  NReporte->SetCaption(loaded ? OpenDialog->FileName : std::string(SVprInvalidFile));
  for (TBitBtn* b : {Preview, Imprimir, Guardar, ExportarA})
    b->SetEnabled(loaded);
}

// Reporte is not null here: the button is enabled only by NReporteDblClick, after it has made the
// printer.
void TForm1::PreviewClick(TObject*) { Reporte->PreviewModal(); }

void TForm1::ImprimirClick(TObject*) { Reporte->Print(); }

// A cancelled save dialog writes nothing.
void TForm1::GuardarClick(TObject*) {
  if (SaveDialog->Execute(Handle()))
    Reporte->Save(SaveDialog->FileName);
}

void TForm1::BitBtn5Click(TObject*) { Close(); }
