#pragma once
// The viewer's main window: choose a report file, preview it, print it.
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/forms.h"
#include "rpprinter.h"

class TForm1 : public platform::TForm {
public:
  explicit TForm1(platform::TComponent* owner);
  ~TForm1() override;

  void PreviewClick(platform::TObject* Sender);
  void ImprimirClick(platform::TObject* Sender);
  void GuardarClick(platform::TObject* Sender);
  void NReporteDblClick(platform::TObject* Sender);
  void BitBtn5Click(platform::TObject* Sender);

  platform::TLabel* Label1 = nullptr;
  platform::TBevel* Bevel1 = nullptr;
  platform::TLabel* NReporte = nullptr;
  platform::TImage* Image1 = nullptr;
  platform::TPanel* Panel1 = nullptr;
  platform::TBitBtn* Preview = nullptr;
  platform::TBitBtn* Imprimir = nullptr;
  platform::TBitBtn* Guardar = nullptr;
  platform::TBitBtn* ExportarA = nullptr;
  platform::TBitBtn* BitBtn5 = nullptr;
  platform::TSaveDialog* SaveDialog = nullptr;
  platform::TOpenDialog* OpenDialog = nullptr;

  // The report printer of the window, made by the first file choice.
  TRpPrinter* Reporte = nullptr;
};

extern TForm1* Form1;

// Texts of the main window (Windows-1252).
extern const char* const SVprInvalidFile; // "Archivo no válido. Pruebe con otro archivo"
