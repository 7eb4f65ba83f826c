#pragma once
// The window side of the class layer: components, the control base over a
// real window, and the standard controls the programs use. Texts are ANSI.
// Every window procedure of the layer catches what a handler throws and hands
// it to the application object, so no exception leaves a window procedure.
#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

class TForm;

LRESULT CALLBACK ControlWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

class TObject {
public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

// A component owns the components created with it as owner and frees them,
// last created first, when it is freed.
class TComponent : public TObject {
public:
  explicit TComponent(TComponent* owner = nullptr);
  ~TComponent() override;

  TComponent* Owner() const { return owner_; }
  const std::vector<TComponent*>& Components() const { return components_; }
  // Frees every owned component now.
  void DestroyComponents();

  std::string Name;

private:
  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
};

// Colours: an RGB value, or a system colour (0x80000000 | COLOR_xxx).
using TColor = std::uint32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clWindowText = 0x80000000u | COLOR_WINDOWTEXT;
constexpr TColor clBtnFace = 0x80000000u | COLOR_BTNFACE;
constexpr TColor clBtnShadow = 0x80000000u | COLOR_BTNSHADOW;
constexpr TColor clBtnHighlight = 0x80000000u | COLOR_BTNHIGHLIGHT;
// The parent's colour.
constexpr TColor clNone = 0x1FFFFFFF;
COLORREF ColorToRGB(TColor color);

struct TFont {
  std::string Name = "MS Sans Serif";
  int Height = -11;
  bool Bold = false;
  TColor Color = clWindowText;
};

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// Shift state bits.
using TShiftState = unsigned;
constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssDouble = 8;
// The keyboard's shift state as the thread sees it now.
TShiftState KeyboardShiftState();

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;

// Modal results.
constexpr int mrNone = 0, mrOk = 1, mrCancel = 2;

// A bitmap held by handle, optionally owned.
class TBitmap {
public:
  TBitmap() = default;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;
  ~TBitmap() { Clear(); }

  // From a BITMAP resource of the module (name or numeric id).
  void LoadFromResourceName(HINSTANCE instance, const std::string& name);
  void LoadFromResourceID(HINSTANCE instance, int id);
  // Takes the handle; frees it later when owned.
  void Assign(HBITMAP bitmap, bool owned);
  void Clear();

  HBITMAP Handle() const { return handle_; }
  bool Empty() const { return handle_ == nullptr; }
  int Width() const;
  int Height() const;

private:
  HBITMAP handle_ = nullptr;
  bool owned_ = false;
};

// Draws part of a bitmap, taking the colour of its lower left pixel as transparent.
void DrawTransparent(HDC dc, int x, int y, HBITMAP bitmap, int srcX, int srcY, int width, int height);

// A control stands on one real window. Its parent control owns it and frees
// it; a form has no parent control.
class TControl : public TComponent {
public:
  ~TControl() override;

  static TControl* FromHandle(HWND window);

  HWND Handle() const { return handle_; }
  TControl* Parent() const { return parent_; }
  const std::vector<TControl*>& Controls() const { return controls_; }
  // The form the control stands on (the control itself for a form).
  TForm* ParentForm() const;

  // Bounds in the parent's client coordinates (outer size).
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  virtual void SetBounds(int left, int top, int width, int height);
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  int ClientWidth() const;
  int ClientHeight() const;

  TAlign Align() const { return align_; }
  void SetAlign(TAlign align);

  // The visible flag of the control's own window, and its real enabled state.
  bool Visible() const;
  virtual void SetVisible(bool visible);
  bool Enabled() const;
  virtual void SetEnabled(bool enabled);

  std::string Caption() const;
  virtual void SetCaption(const std::string& text);

  const TFont& Font() const { return font_; }
  void SetFont(const TFont& font);
  bool ParentFont() const { return parentFont_; }
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  // The colour actually painted (the parent's for clNone).
  COLORREF BackgroundRGB() const;
  HBRUSH BackgroundBrush() const;

  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool tabStop) { tabStop_ = tabStop; }
  int TabOrder() const;
  void SetTabOrder(int order);

  void SetFocus();
  bool Focused() const;
  void Invalidate();
  void Repaint();

  // What the control does when clicked (also by its access key).
  virtual void Click();
  // The access key marked by "&" in the caption (upper case), 0 when none.
  char AccessKey() const;

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnResize;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;

  // Calls the control's window procedure (used by the shared dispatcher).
  LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
  // Scroll offset of the children (scroll boxes).
  virtual POINT ChildOffset() const { return POINT{0, 0}; }
  // Moves the window to the stored bounds.
  void ApplyBounds();

protected:
  struct CreateInfo {
    const char* className = nullptr; // null: the layer's own window class
    DWORD style = 0;
    DWORD exStyle = 0;
  };
  // A child control of `parent`, or a top-level window owned by
  // `ownerWindow` when parent is null.
  TControl(TComponent* owner, TControl* parent, const CreateInfo& info, HWND ownerWindow = nullptr,
           const RECT* bounds = nullptr);

  // The window procedure; the default handling of unlisted messages is
  // DefaultHandler.
  virtual LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT DefaultHandler(UINT message, WPARAM wParam, LPARAM lParam);
  // Notifications of the control's own window, reflected from its parent.
  virtual void CommandNotify(WORD code, WORD id) {}
  virtual LRESULT NotifyNotify(NMHDR* header) { return 0; }
  virtual bool DrawItem(const DRAWITEMSTRUCT& item) { return false; }
  // Painting of the layer's own window class.
  virtual void Paint(HDC dc) {}
  // After the window's size changed.
  virtual void Resized();
  // Lays out the children that have an alignment.
  void AlignControls();
  virtual void ChildBoundsChanged() {}
  void ApplyFont();
  // Takes the bounds of a top-level window from the real window.
  void SyncBoundsFromWindow();
  bool ownClass() const { return ownClass_; }

  HWND handle_ = nullptr;

private:
  friend LRESULT CALLBACK ControlWindowProc(HWND, UINT, WPARAM, LPARAM);
  void DetachWindow();

  TControl* parent_ = nullptr;
  std::vector<TControl*> controls_;
  WNDPROC oldProc_ = nullptr;
  bool ownClass_ = false;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  TAlign align_ = TAlign::alNone;
  TFont font_;
  bool parentFont_ = true;
  HFONT fontHandle_ = nullptr;
  TColor color_ = clNone;
  mutable HBRUSH brush_ = nullptr;
  bool tabStop_ = false;
  bool pressed_ = false;
};

// Text label; double click and centred, word-wrapped text as set.
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TTextLayout { tlTop, tlCenter, tlBottom };

class TLabel : public TControl {
public:
  explicit TLabel(TControl* parent);
  void SetCaption(const std::string& text) override;
  TAlignment Alignment = TAlignment::taLeftJustify;
  TTextLayout Layout = TTextLayout::tlTop;
  bool WordWrap = false;

protected:
  void Paint(HDC dc) override;
};

// Push button; a click sets the form's modal result when ModalResult is not 0.
class TButton : public TControl {
public:
  explicit TButton(TControl* parent);
  int ModalResult = mrNone;
  bool Default() const { return default_; }
  void SetDefault(bool value);
  bool Cancel = false;
  void Click() override;

protected:
  TButton(TControl* parent, DWORD style);
  void CommandNotify(WORD code, WORD id) override;

private:
  bool default_ = false;
};

// Button with a glyph beside its caption. The glyph bitmap holds NumGlyphs
// images side by side (normal, disabled); its lower left pixel's colour is
// transparent.
class TBitBtn : public TButton {
public:
  explicit TBitBtn(TControl* parent);
  TBitmap& Glyph() { return glyph_; }
  void GlyphChanged() { Invalidate(); }
  int NumGlyphs = 1;

protected:
  bool DrawItem(const DRAWITEMSTRUCT& item) override;

private:
  TBitmap glyph_;
};

// Push button that never takes the keyboard focus: no tab stop, a click
// or its access key leaves the focus where it was, and it is no default or
// cancel button of its form.
class TSpeedButton : public TButton {
public:
  explicit TSpeedButton(TControl* parent);

protected:
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  // Shows the pushed look while the pressed mouse is over the button.
  void ShowPushed(bool pushed);
  bool tracking_ = false;
};

// A framed line; only the top line is drawn in bsTopLine.
enum class TBevelShape { bsBox, bsTopLine };
class TBevel : public TControl {
public:
  explicit TBevel(TControl* parent);
  TBevelShape Shape = TBevelShape::bsBox;

protected:
  void Paint(HDC dc) override;
};

// Shows a bitmap at its upper left corner; AutoSize fits the control to it.
class TImage : public TControl {
public:
  explicit TImage(TControl* parent);
  TBitmap& Picture() { return picture_; }
  // Call after loading the picture.
  void PictureChanged();
  bool AutoSize = false;

protected:
  void Paint(HDC dc) override;

private:
  TBitmap picture_;
};

// A plain container.
class TPanel : public TControl {
public:
  explicit TPanel(TControl* parent);

protected:
  void Paint(HDC dc) override;
};

// Drop-down list.
class TComboBox : public TControl {
public:
  explicit TComboBox(TControl* parent);
  void SetBounds(int left, int top, int width, int height) override;
  void AddItem(const std::string& text);
  void ClearItems();
  int ItemCount() const;
  std::string Item(int index) const;
  int ItemIndex() const;
  void SetItemIndex(int index);
  TNotifyEvent OnChange;

protected:
  void CommandNotify(WORD code, WORD id) override;
};

class TCheckBox : public TControl {
public:
  explicit TCheckBox(TControl* parent);
  bool Checked() const;
  void SetChecked(bool checked);
  void Click() override;

protected:
  void CommandNotify(WORD code, WORD id) override;
};

// A control painted by its own Paint.
class TGraphicControl : public TControl {
public:
  explicit TGraphicControl(TControl* parent);
  // Paints now on the window (outside a paint message).
  void PaintNow();
};

// Scrolls its children; the scroll ranges follow the children's extent.
class TScrollBox : public TControl {
public:
  explicit TScrollBox(TControl* parent);
  int HorzPosition() const;
  void SetHorzPosition(int position);
  int VertPosition() const;
  void SetVertPosition(int position);
  // Children move while a thumb is dragged.
  bool HorzTracking = false;
  bool VertTracking = false;

protected:
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
public:
  POINT ChildOffset() const override { return POINT{hpos_, vpos_}; }

protected:
  void ChildBoundsChanged() override { UpdateScrollBars(); }
  void Resized() override;

private:
  void UpdateScrollBars();
  void ScrollTo(int h, int v);
  void Scroll(int bar, WORD code);
  int hpos_ = 0, vpos_ = 0;
  bool updating_ = false;
};

// Images of one size for tool bars.
class TImageList : public TComponent {
public:
  TImageList(TComponent* owner, int width, int height);
  ~TImageList() override;
  // Adds the images of a strip (the colour of its lower left pixel is
  // transparent); answers the count added.
  int AddStrip(HBITMAP strip);
  int Count() const;
  HIMAGELIST Handle() const { return list_; }

private:
  HIMAGELIST list_ = nullptr;
};

enum class TToolButtonStyle { tbsButton, tbsCheck, tbsDivider };

class TToolBar;
// One button of a tool bar; not a window of its own.
class TToolButton : public TComponent {
public:
  TToolButton* SetStyle(TToolButtonStyle style);
  TToolButtonStyle Style() const { return style_; }
  bool Grouped = false;
  int ImageIndex = -1;
  int DividerWidth = 8;
  std::string Hint;
  std::string Caption;
  bool Enabled() const;
  void SetEnabled(bool enabled);
  bool Down() const;
  void SetDown(bool down);
  int Command() const { return command_; }
  TToolBar* ToolBar() const { return toolBar_; }
  TNotifyEvent OnClick;
  void Click();

private:
  friend class TToolBar;
  TToolButton(TToolBar* toolBar, int command);
  bool State(UINT ask, bool kept) const;
  void SendState(UINT set, bool on) const;
  TToolBar* toolBar_;
  int command_;
  TToolButtonStyle style_ = TToolButtonStyle::tbsButton;
  bool enabled_ = true;
  bool down_ = false;
  bool added_ = false;
};

// Tool bar of image buttons with hints; its height follows its buttons.
class TToolBar : public TControl {
public:
  explicit TToolBar(TControl* parent);
  void SetImages(TImageList* images);
  // Appends a button (set its style, image and hint, then call Realize).
  TToolButton* AddButton();
  // Puts the appended buttons into the window.
  void Realize();
  const std::vector<TToolButton*>& Buttons() const { return buttons_; }
  bool ShowHint = true;
  // Screen rectangle of a button in the tool bar's client coordinates.
  RECT ButtonRect(const TToolButton* button) const;

protected:
  void CommandNotify(WORD code, WORD id) override;
  LRESULT NotifyNotify(NMHDR* header) override;
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  friend class TToolButton;
  TToolButton* ByCommand(int command) const;
  void SyncHeight();
  std::vector<TToolButton*> buttons_;
  int nextCommand_ = 1000;
  std::string hintText_;
};

// Status bar with panels; the last panel reaches to the right edge.
class TStatusBar : public TControl {
public:
  explicit TStatusBar(TControl* parent);
  // Adds a panel of the given width; right-aligned text when rightAligned.
  int AddPanel(int width, const std::string& text, bool rightAligned = false);
  int PanelCount() const { return static_cast<int>(panels_.size()); }
  // The panel's text as the window holds it.
  std::string PanelText(int index) const;
  void SetPanelText(int index, const std::string& text);

protected:
  void Resized() override;

private:
  struct Panel {
    int width;
    bool right;
  };
  void ApplyParts();
  std::vector<Panel> panels_;
};

} // namespace platform
