/*
 * Wraps Win32 windows in TControl objects and routes their messages. ControlWindowProc finds the
 * object through a window property and calls its virtual WndProc, which hands WM_COMMAND,
 * WM_NOTIFY, WM_DRAWITEM and colour requests to the child that sent them. Controls with no class
 * name use the layer's own window class and are drawn by their Paint; others wrap a system class
 * by replacing its window procedure and pass unhandled messages to the old one. TComponent
 * ownership decides deletion, while the parent_/controls_ links decide window nesting, alignment,
 * tab order, and inherited font and colour.
 */
#include "platform/controls.h"

#include <commctrl.h>

#include <algorithm>
#include <cctype>

#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/forms.h"

namespace platform {

namespace {

// Window property holding a window's TControl pointer; ControlWindowProc and FromHandle read it,
// DetachWindow removes it.
const char kControlProp[] = "KvlControl";
// Set on a tool bar's tooltip window: the tool bar it belongs to.
const char kTipOwnerProp[] = "KvlTipOwner";

// Asks for the module that contains this function's code, so classes and resources belong to the
// module the layer is linked into; the module's reference count is left unchanged.
HINSTANCE ModuleInstance() {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&ModuleInstance), &module);
  return module;
}

// The layer's own window class; its name carries the module so that a
// plug-in and its host keep apart.
const char* OwnClassName() {
  // The name is cached only after registration succeeded, so a failed attempt is tried again on
  // the next call. CS_DBLCLKS is what makes the window receive WM_LBUTTONDBLCLK.
  static std::string name;
  if (name.empty()) {
    char buffer[64];
    wsprintfA(buffer, "KvlWindow%p", static_cast<void*>(ModuleInstance()));
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ControlWindowProc;
    wc.hInstance = ModuleInstance();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = buffer;
    if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
      throw Exception("Cannot register the window class");
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_BAR_CLASSES | ICC_WIN95_CLASSES};
    // Common controls are set up here as well, so code that calls OwnClassName, such as the image
    // list, can rely on them.
    InitCommonControlsEx(&icc);
    name = buffer;
  }
  return name.c_str();
}

// Child window IDs for WM_COMMAND. The counter is incremented before use, so the first ID is 101,
// and after 0x7FFF it wraps back to 101, keeping IDs inside the 16 bits that LOWORD(wParam)
// carries.
int NextControlId() {
  static int id = 100;
  if (++id > 0x7FFF)
    id = 101;
  return id;
}

TMouseButton ButtonOf(UINT message) {
  switch (message) {
  case WM_RBUTTONDOWN:
  case WM_RBUTTONUP:
  case WM_RBUTTONDBLCLK:
    return TMouseButton::mbRight;
  case WM_MBUTTONDOWN:
  case WM_MBUTTONUP:
  case WM_MBUTTONDBLCLK:
    return TMouseButton::mbMiddle;
  default:
    return TMouseButton::mbLeft;
  }
}

// Mouse wParam flags carry Shift and Ctrl but no Alt bit, so Alt is read from the keyboard state;
// a negative GetKeyState means the key is down.
TShiftState MouseShift(WPARAM wParam) {
  TShiftState s = 0;
  if (wParam & MK_SHIFT)
    s |= ssShift;
  if (wParam & MK_CONTROL)
    s |= ssCtrl;
  if (GetKeyState(VK_MENU) < 0)
    s |= ssAlt;
  return s;
}

} // namespace

// Own-class windows get their control from lpCreateParams at WM_NCCREATE, the first message that
// carries it. Messages before that, and windows without the property, go to DefWindowProcA.
LRESULT CALLBACK ControlWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* control = static_cast<TControl*>(GetPropA(window, kControlProp));
  if (control == nullptr && message == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
    control = static_cast<TControl*>(cs->lpCreateParams);
    if (control) {
      SetPropA(window, kControlProp, control);
      control->handle_ = window;
    }
  }
  if (control == nullptr)
    return DefWindowProcA(window, message, wParam, lParam);
  // An exception from a handler is shown in the application's error box and the message returns 0,
  // so no exception leaves the window procedure.
  try {
    // The old procedure handles WM_NCDESTROY first, then the control lets go of the window, so a
    // later ~TControl finds handle_ null and does not destroy the window again.
    if (message == WM_NCDESTROY) {
      LRESULT result = control->DefaultHandler(message, wParam, lParam);
      control->DetachWindow();
      return result;
    }
    return control->WndProc(message, wParam, lParam);
  } catch (const std::exception& error) {
    Application().ShowException(error);
  } catch (...) {
    Application().ShowUnknownException();
  }
  return 0;
}

// ---------------------------------------------------------------------------

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  // Registering with the owner makes the owner delete this component in its DestroyComponents.
  if (owner_)
    owner_->components_.push_back(this);
}

// Owned components go first, then the component unlinks itself. When the owner deletes it from
// DestroyComponents, owner_ is already null and the erase is skipped.
TComponent::~TComponent() {
  DestroyComponents();
  if (owner_) {
    auto& list = owner_->components_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

// Deletes from the back, popping each entry and clearing its owner_ before delete, so the child's
// destructor does not edit the vector being walked.
void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* last = components_.back();
    components_.pop_back();
    last->owner_ = nullptr;
    delete last;
  }
}

// A set high bit marks a system colour whose index is in the low byte and is looked up with
// GetSysColor; otherwise the low 24 bits are the RGB value itself.
COLORREF ColorToRGB(TColor color) {
  if (color & 0x80000000u)
    return GetSysColor(static_cast<int>(color & 0xFF));
  return static_cast<COLORREF>(color & 0xFFFFFF);
}

TShiftState KeyboardShiftState() {
  TShiftState s = 0;
  if (GetKeyState(VK_SHIFT) < 0)
    s |= ssShift;
  if (GetKeyState(VK_CONTROL) < 0)
    s |= ssCtrl;
  if (GetKeyState(VK_MENU) < 0)
    s |= ssAlt;
  return s;
}

// ---------------------------------------------------------------------------

void TBitmap::LoadFromResourceName(HINSTANCE instance, const std::string& name) {
  // LR_CREATEDIBSECTION loads the bitmap as a DIB section. A missing resource raises EOleSysError
  // carrying the system error code.
  HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(instance, name.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (bitmap == nullptr)
    throw EOleSysError("Bitmap resource '" + name + "' not found", static_cast<long>(GetLastError()));
  Assign(bitmap, true);
}

void TBitmap::LoadFromResourceID(HINSTANCE instance, int id) {
  HBITMAP bitmap =
      static_cast<HBITMAP>(LoadImageA(instance, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (bitmap == nullptr)
    throw EOleSysError("Bitmap resource " + std::to_string(id) + " not found", static_cast<long>(GetLastError()));
  Assign(bitmap, true);
}

// Assigning the handle already held changes only its ownership, because Clear would delete the
// very bitmap being assigned.
void TBitmap::Assign(HBITMAP bitmap, bool owned) {
  if (bitmap == handle_) {
    owned_ = owned;
    return;
  }
  Clear();
  handle_ = bitmap;
  owned_ = owned;
}

// Only an owned handle is deleted; a borrowed one is just forgotten.
void TBitmap::Clear() {
  if (handle_ && owned_)
    DeleteObject(handle_);
  handle_ = nullptr;
  owned_ = false;
}

// Width and Height are 0 when there is no bitmap or GetObjectA fails.
int TBitmap::Width() const {
  BITMAP bm{};
  return handle_ && GetObjectA(handle_, sizeof(bm), &bm) ? bm.bmWidth : 0;
}

int TBitmap::Height() const {
  BITMAP bm{};
  return handle_ && GetObjectA(handle_, sizeof(bm), &bm) ? bm.bmHeight : 0;
}

// Draws a section of the bitmap with one colour transparent. The key is the pixel at the bitmap's
// bottom-left corner (0, bmHeight-1), not the section's. Copying the colour source into the 1-bit
// mask turns key pixels white and all others black, because a colour-to-mono BitBlt compares
// against the source's background colour.
void DrawTransparent(HDC dc, int x, int y, HBITMAP bitmap, int srcX, int srcY, int width, int height) {
  BITMAP bm{};
  if (!bitmap || !GetObjectA(bitmap, sizeof(bm), &bm) || width <= 0 || height <= 0)
    return;
  HDC src = CreateCompatibleDC(dc);
  HGDIOBJ oldSrc = SelectObject(src, bitmap);
  COLORREF key = GetPixel(src, 0, bm.bmHeight - 1);
  HDC maskDC = CreateCompatibleDC(dc);
  HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
  HGDIOBJ oldMask = SelectObject(maskDC, mask);
  SetBkColor(src, key);
  BitBlt(maskDC, 0, 0, width, height, src, srcX, srcY, SRCCOPY);
  COLORREF oldBk = SetBkColor(dc, RGB(255, 255, 255));
  COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
  // XOR, AND with the mask, then XOR again. Where the mask is white the two XORs cancel and the
  // destination shows through; where it is black the AND clears the pixel and the second XOR
  // leaves the source. The white background and black text colours make the mask map to exactly
  // those values.
  BitBlt(dc, x, y, width, height, src, srcX, srcY, SRCINVERT);
  BitBlt(dc, x, y, width, height, maskDC, 0, 0, SRCAND);
  BitBlt(dc, x, y, width, height, src, srcX, srcY, SRCINVERT);
  SetBkColor(dc, oldBk);
  SetTextColor(dc, oldText);
  // Each DC gets its original object back before the mask and the DCs are deleted.
  SelectObject(maskDC, oldMask);
  DeleteObject(mask);
  DeleteDC(maskDC);
  SelectObject(src, oldSrc);
  DeleteDC(src);
}

// ---------------------------------------------------------------------------

TControl::TControl(TComponent* owner, TControl* parent, const CreateInfo& info, HWND ownerWindow, const RECT* bounds)
    : TComponent(owner ? owner : parent), parent_(parent) {
  // With no owner given, the parent becomes the owner, so destroying the parent deletes the child.
  // The child starts with the parent's font.
  if (parent_) {
    parent_->controls_.push_back(this);
    font_ = parent_->font_;
  }
  // No class name selects the layer's own class, which reaches WndProc from WM_NCCREATE on. A
  // system class is subclassed only after CreateWindowExA returns, so its creation messages never
  // reach WndProc.
  ownClass_ = info.className == nullptr;
  DWORD style = info.style;
  HWND parentWindow = ownerWindow;
  HMENU id = nullptr;
  if (parent_) {
    style |= WS_CHILD | WS_CLIPSIBLINGS;
    parentWindow = parent_->handle_;
    // Only child windows get an ID; for a top-level window this argument would be a menu handle.
    id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(NextControlId()));
  }
  // Without bounds the window is created at the current left_, top_, width_ and height_.
  if (bounds) {
    left_ = bounds->left;
    top_ = bounds->top;
    width_ = bounds->right - bounds->left;
    height_ = bounds->bottom - bounds->top;
  }
  HWND window = CreateWindowExA(info.exStyle, ownClass_ ? OwnClassName() : info.className, "", style, left_, top_,
                                width_, height_, parentWindow, id, ModuleInstance(), ownClass_ ? this : nullptr);
  // The throw also runs ~TComponent for the base, which takes this object off its owner's list.
  // The parent's control list is cleaned here because ~TControl does not run.
  if (window == nullptr) {
    if (parent_) {
      auto& list = parent_->controls_;
      list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    throw EOleSysError("Error creating window", static_cast<long>(GetLastError()));
  }
  handle_ = window;
  if (!ownClass_) {
    SetPropA(handle_, kControlProp, this);
    // The previous procedure is kept in oldProc_, for DefaultHandler to call and for DetachWindow
    // to put back.
    oldProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ControlWindowProc)));
  }
  ApplyFont();
}

TControl::~TControl() {
  // Children first, while this control is whole.
  DestroyComponents();
  // Children owned by another component outlive this control; they lose their parent link instead
  // of being deleted.
  for (TControl* child : controls_)
    child->parent_ = nullptr;
  controls_.clear();
  if (parent_) {
    auto& list = parent_->controls_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  // handle_ is cleared before DestroyWindow, so the WM_NCDESTROY that follows finds no property
  // and goes to DefWindowProcA rather than to this object.
  if (handle_) {
    HWND window = handle_;
    DetachWindow();
    DestroyWindow(window);
  }
  if (fontHandle_)
    DeleteObject(fontHandle_);
  if (brush_)
    DeleteObject(brush_);
}

// Removes the property and, for a subclassed system window, puts back its old procedure. A second
// call returns at once.
void TControl::DetachWindow() {
  if (!handle_)
    return;
  RemovePropA(handle_, kControlProp);
  if (oldProc_)
    SetWindowLongPtrA(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(oldProc_));
  oldProc_ = nullptr;
  handle_ = nullptr;
}

TControl* TControl::FromHandle(HWND window) {
  if (window == nullptr)
    return nullptr;
  return static_cast<TControl*>(GetPropA(window, kControlProp));
}

// Walks the parent_ links to the root and returns it only if it is a TForm; otherwise the result
// is null.
TForm* TControl::ParentForm() const {
  const TControl* c = this;
  while (c->parent_)
    c = c->parent_;
  return dynamic_cast<TForm*>(const_cast<TControl*>(c));
}

LRESULT TControl::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) { return WndProc(message, wParam, lParam); }

// Unhandled messages go to the subclassed system procedure when there is one, else to
// DefWindowProcA.
LRESULT TControl::DefaultHandler(UINT message, WPARAM wParam, LPARAM lParam) {
  if (oldProc_)
    return CallWindowProcA(oldProc_, handle_, message, wParam, lParam);
  return DefWindowProcA(handle_, message, wParam, lParam);
}

LRESULT TControl::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_COMMAND:
    // A zero lParam marks a menu or accelerator command, which has no source window and goes on to
    // DefaultHandler.
    if (lParam) {
      TControl* source = FromHandle(reinterpret_cast<HWND>(lParam));
      if (source && source != this) {
        source->CommandNotify(HIWORD(wParam), LOWORD(wParam));
        return 0;
      }
    }
    break;
  case WM_NOTIFY: {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    TControl* source = FromHandle(header->hwndFrom);
    // A tool bar's tooltip window has no control property, so its notifications reach the tool bar
    // through kTipOwnerProp.
    if (source == nullptr)
      source = static_cast<TControl*>(GetPropA(header->hwndFrom, kTipOwnerProp));
    if (source && source != this)
      return source->NotifyNotify(header);
    break;
  }
  case WM_DRAWITEM: {
    auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    TControl* source = FromHandle(item->hwndItem);
    if (source && source != this && source->DrawItem(*item))
      return TRUE;
    break;
  }
  // The parent answers a child's colour request with the child's BackgroundRGB and font colour and
  // returns the brush the child keeps. A child whose colour is clNone therefore shows its parents'
  // colour.
  case WM_CTLCOLORSTATIC:
  case WM_CTLCOLORBTN: {
    TControl* source = FromHandle(reinterpret_cast<HWND>(lParam));
    if (source) {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetBkColor(dc, source->BackgroundRGB());
      SetTextColor(dc, ColorToRGB(source->font_.Color));
      return reinterpret_cast<LRESULT>(source->BackgroundBrush());
    }
    break;
  }
  case WM_SIZE: {
    // Resized (alignment, then OnResize) runs after the default handling, and the result of the
    // default handling is returned.
    LRESULT result = DefaultHandler(message, wParam, lParam);
    Resized();
    return result;
  }
  // Only own-class windows erase themselves, using the control's background brush; returning 1
  // reports the background as erased.
  case WM_ERASEBKGND:
    if (ownClass_) {
      RECT r;
      GetClientRect(handle_, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, BackgroundBrush());
      return 1;
    }
    break;
  // The control's font is selected for Paint and taken out again before EndPaint.
  case WM_PAINT:
    if (ownClass_) {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(handle_, &ps);
      HGDIOBJ oldFont = fontHandle_ ? SelectObject(dc, fontHandle_) : nullptr;
      Paint(dc);
      if (oldFont)
        SelectObject(dc, oldFont);
      EndPaint(handle_, &ps);
      return 0;
    }
    break;
  // Disabled own-class windows swallow mouse buttons. pressed_ marks a left press begun on this
  // control, and only that press makes the matching left release a click.
  case WM_LBUTTONDOWN:
  case WM_RBUTTONDOWN:
  case WM_MBUTTONDOWN:
    if (ownClass_) {
      if (!IsWindowEnabled(handle_))
        return 0;
      if (message == WM_LBUTTONDOWN)
        pressed_ = true;
      if (OnMouseDown)
        OnMouseDown(this, ButtonOf(message), MouseShift(wParam), static_cast<short>(LOWORD(lParam)),
                    static_cast<short>(HIWORD(lParam)));
      return 0;
    }
    break;
  case WM_LBUTTONUP:
  case WM_RBUTTONUP:
  case WM_MBUTTONUP:
    if (ownClass_) {
      if (!IsWindowEnabled(handle_))
        return 0;
      // A click needs a left press and release on this control with the release inside the client
      // rectangle. Client coordinates are signed 16-bit values, hence the short casts.
      bool click = message == WM_LBUTTONUP && pressed_;
      if (message == WM_LBUTTONUP)
        pressed_ = false;
      int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
      if (OnMouseUp)
        OnMouseUp(this, ButtonOf(message), MouseShift(wParam), x, y);
      RECT r;
      GetClientRect(handle_, &r);
      POINT p{x, y};
      // handle_ is checked again because OnMouseUp may have left the control without a window.
      if (click && handle_ && PtInRect(&r, p))
        Click();
      return 0;
    }
    break;
  case WM_LBUTTONDBLCLK:
    if (ownClass_) {
      if (!IsWindowEnabled(handle_))
        return 0;
      if (OnDblClick)
        OnDblClick(this);
      return 0;
    }
    break;
  // Mouse moves are reported to OnMouseMove but still fall through to DefaultHandler.
  case WM_MOUSEMOVE:
    if (ownClass_ && OnMouseMove && IsWindowEnabled(handle_))
      OnMouseMove(this, MouseShift(wParam), static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    break;
  default:
    break;
  }
  return DefaultHandler(message, wParam, lParam);
}

void TControl::Resized() {
  AlignControls();
  if (OnResize)
    OnResize(this);
}

// Lays out visible aligned children in passes: alTop, then alBottom, alLeft, alRight and last
// alClient, in controls_ order within a pass. Each control takes a strip off the remaining
// rectangle r. Example: with a 300x200 client, a 30-high top bar and a 20-high bottom bar, the top
// bar gets (0,0) 300x30 and r.top becomes 30. The bottom bar gets top 180 and r.bottom becomes
// 180, and an alClient control gets (0,30) at 300x150.
void TControl::AlignControls() {
  if (!handle_)
    return;
  RECT r;
  GetClientRect(handle_, &r);
  const TAlign order[] = {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient};
  for (TAlign which : order) {
    for (TControl* c : controls_) {
      if (c->align_ != which || !c->Visible())
        continue;
      int w = r.right - r.left, h = r.bottom - r.top;
      switch (which) {
      case TAlign::alTop:
        c->left_ = r.left, c->top_ = r.top, c->width_ = w;
        r.top += c->height_;
        break;
      case TAlign::alBottom:
        c->left_ = r.left, c->top_ = r.bottom - c->height_, c->width_ = w;
        r.bottom -= c->height_;
        break;
      case TAlign::alLeft:
        c->left_ = r.left, c->top_ = r.top, c->height_ = h;
        r.left += c->width_;
        break;
      case TAlign::alRight:
        c->left_ = r.right - c->width_, c->top_ = r.top, c->height_ = h;
        r.right -= c->width_;
        break;
      default:
        // alClient controls do not shrink r, so several of them get the same rectangle; max keeps
        // the sizes from going negative.
        c->left_ = r.left, c->top_ = r.top, c->width_ = std::max(0, w), c->height_ = std::max(0, h);
        break;
      }
      c->ApplyBounds();
    }
  }
}

// For an aligned control, the parent's alignment then overrides these bounds, except for the size
// that alignment leaves free (height for top and bottom, width for left and right).
void TControl::SetBounds(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  ApplyBounds();
  if (parent_) {
    if (align_ != TAlign::alNone)
      parent_->AlignControls();
    parent_->ChildBoundsChanged();
  }
}

// left_ and top_ are in the parent's content coordinates. The parent's ChildOffset is subtracted
// to place the window, so a parent that shifts its content changes only its offset.
void TControl::ApplyBounds() {
  if (!handle_)
    return;
  POINT offset = parent_ ? parent_->ChildOffset() : POINT{0, 0};
  SetWindowPos(handle_, nullptr, left_ - offset.x, top_ - offset.y, width_, height_,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

// Takes the rectangle GetWindowRect gives, which is in screen coordinates.
void TControl::SyncBoundsFromWindow() {
  RECT r;
  if (!handle_ || !GetWindowRect(handle_, &r))
    return;
  left_ = r.left;
  top_ = r.top;
  width_ = r.right - r.left;
  height_ = r.bottom - r.top;
}

int TControl::ClientWidth() const {
  RECT r{};
  if (handle_)
    GetClientRect(handle_, &r);
  return r.right - r.left;
}

int TControl::ClientHeight() const {
  RECT r{};
  if (handle_)
    GetClientRect(handle_, &r);
  return r.bottom - r.top;
}

void TControl::SetAlign(TAlign align) {
  align_ = align;
  if (parent_)
    parent_->AlignControls();
}

bool TControl::Visible() const {
  return handle_ && (GetWindowLongA(handle_, GWL_STYLE) & WS_VISIBLE) != 0;
}

void TControl::SetVisible(bool visible) {
  if (!handle_)
    return;
  ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE);
  if (parent_ && align_ != TAlign::alNone)
    parent_->AlignControls();
}

bool TControl::Enabled() const { return handle_ && IsWindowEnabled(handle_); }

void TControl::SetEnabled(bool enabled) {
  if (handle_)
    EnableWindow(handle_, enabled);
}

// The buffer has room for the terminator; the string is then cut to the count actually copied, or
// 0 on failure.
std::string TControl::Caption() const {
  if (!handle_)
    return std::string();
  int length = GetWindowTextLengthA(handle_);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  int got = GetWindowTextA(handle_, &text[0], length + 1);
  text.resize(static_cast<size_t>(std::max(0, got)));
  return text;
}

void TControl::SetCaption(const std::string& text) {
  if (handle_)
    SetWindowTextA(handle_, text.c_str());
}

// Descendants are updated through an explicit stack rather than recursion. A child that follows
// its parent's font takes the new font and its own children are queued. A child with its own font
// is skipped together with everything below it.
void TControl::SetFont(const TFont& font) {
  font_ = font;
  parentFont_ = false;
  ApplyFont();
  // Children that follow the parent's font take it over.
  std::vector<TControl*> pending(controls_.begin(), controls_.end());
  while (!pending.empty()) {
    TControl* c = pending.back();
    pending.pop_back();
    if (!c->parentFont_ || !c->parent_)
      continue;
    c->font_ = c->parent_->font_;
    c->ApplyFont();
    pending.insert(pending.end(), c->controls_.begin(), c->controls_.end());
  }
}

// The new font is sent before the old one is deleted, so the window never holds a deleted font;
// TRUE makes the window redraw.
void TControl::ApplyFont() {
  HFONT font = CreateFontA(font_.Height, 0, 0, 0, font_.Bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           DEFAULT_PITCH | FF_DONTCARE, font_.Name.c_str());
  if (handle_ && font)
    SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  if (fontHandle_)
    DeleteObject(fontHandle_);
  fontHandle_ = font;
}

// Dropping the brush makes BackgroundBrush rebuild it from the new colour. Each child is set to
// its own colour again, which discards its brush and invalidates it, so children with clNone
// repaint with the inherited colour; this recurses through the whole subtree.
void TControl::SetColor(TColor color) {
  color_ = color;
  if (brush_) {
    DeleteObject(brush_);
    brush_ = nullptr;
  }
  for (TControl* c : controls_)
    c->SetColor(c->color_); // drops the brushes of children that follow this colour
  Invalidate();
}

// clNone means follow the parent; a root with clNone uses the system button face colour.
COLORREF TControl::BackgroundRGB() const {
  if (color_ != clNone)
    return ColorToRGB(color_);
  if (parent_)
    return parent_->BackgroundRGB();
  return ColorToRGB(clBtnFace);
}

// The brush is built lazily and kept until the colour changes or the control is destroyed. Callers
// such as the WM_CTLCOLOR handlers must not delete it.
HBRUSH TControl::BackgroundBrush() const {
  if (!brush_)
    brush_ = CreateSolidBrush(BackgroundRGB());
  return brush_;
}

// The tab order is the number of tab-stop siblings ahead of this control in the parent's
// controls_. A control without a tab stop still gets that count, and -1 means no parent.
int TControl::TabOrder() const {
  if (!parent_)
    return -1;
  int order = 0;
  for (TControl* c : parent_->controls_) {
    if (c == this)
      return order;
    if (c->tabStop_)
      ++order;
  }
  return -1;
}

// After removing the control, steps past order tab stops and then past any non-tab-stop controls,
// and inserts before the next tab stop. Example: with [A tab, x, B tab], SetTabOrder(1) passes A
// and x, stops at B and gives [A, x, this, B]. An order past the end appends.
void TControl::SetTabOrder(int order) {
  if (!parent_)
    return;
  auto& list = parent_->controls_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  auto it = list.begin();
  int seen = 0;
  while (it != list.end() && (seen < order || !(*it)->tabStop_)) {
    if ((*it)->tabStop_)
      ++seen;
    ++it;
  }
  list.insert(it, this);
}

void TControl::SetFocus() {
  if (handle_)
    ::SetFocus(handle_);
}

bool TControl::Focused() const { return handle_ && GetFocus() == handle_; }

void TControl::Invalidate() {
  if (handle_)
    InvalidateRect(handle_, nullptr, TRUE);
}

// Repaint draws at once through UpdateWindow, while Invalidate only queues the paint.
void TControl::Repaint() {
  if (handle_) {
    InvalidateRect(handle_, nullptr, TRUE);
    UpdateWindow(handle_);
  }
}

void TControl::Click() {
  if (OnClick)
    OnClick(this);
}

// Returns, upper-cased, the character after the first single '&'. '&&' is a literal ampersand and
// is skipped, a trailing '&' is ignored, and 0 means no access key. Example: "Save && &Exit" gives
// 'E'.
char TControl::AccessKey() const {
  std::string text = Caption();
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&')
      continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
  }
  return 0;
}

// ---------------------------------------------------------------------------

TLabel::TLabel(TControl* parent) : TControl(nullptr, parent, CreateInfo{nullptr, WS_VISIBLE, 0}) {}

// The own-class label draws its text in Paint, so a caption change needs a repaint.
void TLabel::SetCaption(const std::string& text) {
  TControl::SetCaption(text);
  Invalidate();
}

void TLabel::Paint(HDC dc) {
  RECT r;
  GetClientRect(handle_, &r);
  std::string text = Caption();
  UINT flags = 0;
  switch (Alignment) {
  case TAlignment::taCenter:
    flags |= DT_CENTER;
    break;
  case TAlignment::taRightJustify:
    flags |= DT_RIGHT;
    break;
  default:
    flags |= DT_LEFT;
    break;
  }
  flags |= WordWrap ? DT_WORDBREAK : DT_SINGLELINE;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColorToRGB(Font().Color));
  // For centre or bottom layout, the text is measured with DT_CALCRECT and the top moved down by
  // half or all of the free height. Example: a 40-pixel client and 16-pixel text leave 24 free, so
  // centred text starts at 12 and bottom text at 24.
  if (Layout != TTextLayout::tlTop) {
    RECT measure = r;
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &measure, flags | DT_CALCRECT);
    int textHeight = measure.bottom - measure.top;
    int free = (r.bottom - r.top) - textHeight;
    r.top += Layout == TTextLayout::tlCenter ? free / 2 : free;
  }
  // The grey replaces the font colour only for a disabled label.
  if (!IsWindowEnabled(handle_))
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, flags);
}

// ---------------------------------------------------------------------------

TButton::TButton(TControl* parent) : TButton(parent, BS_PUSHBUTTON) {}

TButton::TButton(TControl* parent, DWORD style)
    : TControl(nullptr, parent, CreateInfo{"BUTTON", WS_VISIBLE | WS_TABSTOP | style, 0}) {
  SetTabStop(true);
}

// BM_SETSTYLE would replace an owner-drawn button's BS_OWNERDRAW type, so such a button is only
// repainted and draws its default frame from Default().
void TButton::SetDefault(bool value) {
  default_ = value;
  LONG style = GetWindowLongA(handle_, GWL_STYLE);
  if ((style & BS_TYPEMASK) == BS_OWNERDRAW) {
    Invalidate();
    return;
  }
  SendMessageA(handle_, BM_SETSTYLE, value ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void TButton::CommandNotify(WORD code, WORD) {
  if (code == BN_CLICKED && IsWindowEnabled(handle_))
    Click();
}

// The parent form's modal result is set before OnClick runs.
void TButton::Click() {
  if (ModalResult != mrNone) {
    if (TForm* form = ParentForm())
      form->SetModalResult(ModalResult);
  }
  TControl::Click();
}

TBitBtn::TBitBtn(TControl* parent) : TButton(parent, BS_OWNERDRAW) {}

// Draws the face, a black frame when default or focused, and a raised or sunken edge. Glyph and
// caption are then centred as one row, one pixel right and down while pressed. The strip holds
// NumGlyphs frames side by side, and the second is used when disabled. Example: a 100-wide button,
// a 32-wide strip with NumGlyphs 2 and 40-wide text give a glyph of 16, spacing 4, total 60 and x
// = 20.
bool TBitBtn::DrawItem(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  RECT r = item.rcItem;
  bool down = (item.itemState & ODS_SELECTED) != 0;
  bool disabled = (item.itemState & ODS_DISABLED) != 0;
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  if (Default() || (item.itemState & ODS_FOCUS)) {
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    InflateRect(&r, -1, -1);
  }
  DrawEdge(dc, &r, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  std::string text = Caption();
  // Text is measured and drawn with the font the button reports through WM_GETFONT; the previous
  // font is put back after drawing.
  HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(handle_, WM_GETFONT, 0, 0)));
  RECT measure{0, 0, 0, 0};
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &measure, DT_SINGLELINE | DT_CALCRECT);
  int textWidth = measure.right - measure.left, textHeight = measure.bottom - measure.top;
  int glyphWidth = 0, glyphHeight = 0;
  if (!glyph_.Empty()) {
    glyphWidth = glyph_.Width() / std::max(1, NumGlyphs);
    glyphHeight = glyph_.Height();
  }
  // The 4-pixel gap appears only when there are both a glyph and text.
  int spacing = glyphWidth && textWidth ? 4 : 0;
  int total = glyphWidth + spacing + textWidth;
  int x = (item.rcItem.left + item.rcItem.right - total) / 2 + (down ? 1 : 0);
  int midY = (item.rcItem.top + item.rcItem.bottom) / 2 + (down ? 1 : 0);
  if (glyphWidth) {
    int index = disabled && NumGlyphs > 1 ? 1 : 0;
    DrawTransparent(dc, x, midY - glyphHeight / 2, glyph_.Handle(), index * glyphWidth, 0, glyphWidth, glyphHeight);
  }
  RECT textRect{x + glyphWidth + spacing, midY - textHeight / 2, x + total, midY - textHeight / 2 + textHeight};
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &textRect, DT_SINGLELINE | DT_LEFT);
  SelectObject(dc, oldFont);
  // The focus rectangle is inset 3 pixels, inside the default frame.
  if (item.itemState & ODS_FOCUS) {
    RECT focus = r;
    InflateRect(&focus, -3, -3);
    DrawFocusRect(dc, &focus);
  }
  return true;
}

// ---------------------------------------------------------------------------

TSpeedButton::TSpeedButton(TControl* parent) : TButton(parent) {
  // TButton gave the button a tab stop. Both the flag and the window style are removed, so it
  // takes no part in tab order.
  SetTabStop(false);
  SetWindowLongA(handle_, GWL_STYLE, GetWindowLongA(handle_, GWL_STYLE) & ~WS_TABSTOP);
}

void TSpeedButton::ShowPushed(bool pushed) { SendMessageA(handle_, BM_SETSTATE, pushed ? TRUE : FALSE, 0); }

LRESULT TSpeedButton::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The mouse is handled here: the button class would take the focus.
  switch (message) {
  // A press or double-click captures the mouse and shows the button pushed. While tracking, the
  // pushed look follows whether the pointer is inside.
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK:
    if (IsWindowEnabled(handle_)) {
      tracking_ = true;
      SetCapture(handle_);
      ShowPushed(true);
    }
    return 0;
  case WM_MOUSEMOVE:
    if (tracking_) {
      RECT r;
      GetClientRect(handle_, &r);
      POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      ShowPushed(PtInRect(&r, p) != 0);
    }
    return 0;
  // Releasing ends tracking and clicks only when the pointer is still inside and the button is
  // enabled.
  case WM_LBUTTONUP: {
    if (!tracking_)
      return 0;
    tracking_ = false;
    ShowPushed(false);
    if (GetCapture() == handle_)
      ReleaseCapture();
    RECT r;
    GetClientRect(handle_, &r);
    POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    if (PtInRect(&r, p) && IsWindowEnabled(handle_))
      Click();
    return 0;
  }
  // Losing the capture to another window cancels the press without a click.
  case WM_CAPTURECHANGED:
    if (tracking_ && reinterpret_cast<HWND>(lParam) != handle_) {
      tracking_ = false;
      ShowPushed(false);
    }
    return 0;
  case WM_SETFOCUS: {
    // Focus given from outside goes back to where it was on the form.
    TForm* form = ParentForm();
    // wParam is the window that lost the focus. Focus goes back there if it is on this form, else
    // to the form itself.
    HWND previous = reinterpret_cast<HWND>(wParam);
    if (form && previous && previous != handle_ && IsChild(form->Handle(), previous))
      ::SetFocus(previous);
    else if (form)
      ::SetFocus(form->Handle());
    return 0;
  }
  // Keys are swallowed so the keyboard cannot push the button.
  case WM_KEYDOWN:
  case WM_KEYUP:
  case WM_CHAR:
    return 0;
  default:
    break;
  }
  return TButton::WndProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------

TBevel::TBevel(TControl* parent) : TControl(nullptr, parent, CreateInfo{nullptr, WS_VISIBLE, 0}) {}

void TBevel::Paint(HDC dc) {
  RECT r;
  GetClientRect(handle_, &r);
  // bsTopLine draws a shadow line at y=0 and a highlight line at y=1 across the width; any other
  // shape draws a sunken frame.
  if (Shape == TBevelShape::bsTopLine) {
    HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    HGDIOBJ old = SelectObject(dc, shadow);
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, r.right, 0);
    SelectObject(dc, light);
    MoveToEx(dc, 0, 1, nullptr);
    LineTo(dc, r.right, 1);
    SelectObject(dc, old);
    DeleteObject(shadow);
    DeleteObject(light);
  } else {
    DrawEdge(dc, &r, BDR_SUNKENOUTER | BDR_RAISEDINNER, BF_RECT);
  }
}

TImage::TImage(TControl* parent) : TControl(nullptr, parent, CreateInfo{nullptr, WS_VISIBLE, 0}) {}

void TImage::PictureChanged() {
  // With AutoSize the control takes the picture's size and keeps its position.
  if (AutoSize && !picture_.Empty())
    SetBounds(Left(), Top(), picture_.Width(), picture_.Height());
  Invalidate();
}

// The picture is copied at its own size to the top left, without stretching.
void TImage::Paint(HDC dc) {
  if (picture_.Empty())
    return;
  HDC src = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(src, picture_.Handle());
  BitBlt(dc, 0, 0, picture_.Width(), picture_.Height(), src, 0, 0, SRCCOPY);
  SelectObject(src, old);
  DeleteDC(src);
}

// WS_EX_CONTROLPARENT lets dialog keyboard navigation move into the panel's children.
TPanel::TPanel(TControl* parent)
    : TControl(nullptr, parent, CreateInfo{nullptr, WS_VISIBLE | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT}) {}

void TPanel::Paint(HDC dc) {
  RECT r;
  GetClientRect(handle_, &r);
  DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
}

// ---------------------------------------------------------------------------

TComboBox::TComboBox(TControl* parent)
    : TControl(nullptr, parent, CreateInfo{"COMBOBOX", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0}) {
  SetTabStop(true);
}

// The combo box window's height includes its drop-down list, so the window is made 200 pixels
// taller than the height kept in the control.
void TComboBox::SetBounds(int left, int top, int width, int height) {
  TControl::SetBounds(left, top, width, height);
  // The window also holds the dropped-down list.
  if (handle_) {
    POINT offset = Parent() ? Parent()->ChildOffset() : POINT{0, 0};
    SetWindowPos(handle_, nullptr, left - offset.x, top - offset.y, width, height + 200, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void TComboBox::AddItem(const std::string& text) {
  // A negative result (CB_ERR or CB_ERRSPACE) raises Exception.
  if (SendMessageA(handle_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())) < 0)
    throw Exception("Cannot add an item to the list");
}

void TComboBox::ClearItems() { SendMessageA(handle_, CB_RESETCONTENT, 0, 0); }

int TComboBox::ItemCount() const { return static_cast<int>(SendMessageA(handle_, CB_GETCOUNT, 0, 0)); }

std::string TComboBox::Item(int index) const {
  LRESULT length = SendMessageA(handle_, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  // A bad index gives a negative length and an empty string.
  if (length < 0)
    return std::string();
  std::string text(static_cast<size_t>(length) + 1, '\0');
  LRESULT got = SendMessageA(handle_, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&text[0]));
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

int TComboBox::ItemIndex() const { return static_cast<int>(SendMessageA(handle_, CB_GETCURSEL, 0, 0)); }

void TComboBox::SetItemIndex(int index) { SendMessageA(handle_, CB_SETCURSEL, static_cast<WPARAM>(index), 0); }

void TComboBox::CommandNotify(WORD code, WORD) {
  if (code == CBN_SELCHANGE && OnChange)
    OnChange(this);
}

TCheckBox::TCheckBox(TControl* parent)
    : TControl(nullptr, parent, CreateInfo{"BUTTON", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0}) {
  SetTabStop(true);
}

bool TCheckBox::Checked() const { return SendMessageA(handle_, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void TCheckBox::SetChecked(bool checked) {
  SendMessageA(handle_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// A Click from code toggles the check itself before OnClick runs.
void TCheckBox::Click() {
  SetChecked(!Checked());
  TControl::Click();
}

void TCheckBox::CommandNotify(WORD code, WORD) {
  // BS_AUTOCHECKBOX has already toggled the check on a user click, so only TControl::Click runs,
  // not this class's toggling Click.
  if (code == BN_CLICKED && IsWindowEnabled(handle_))
    TControl::Click();
}

TGraphicControl::TGraphicControl(TControl* parent) : TControl(nullptr, parent, CreateInfo{nullptr, WS_VISIBLE, 0}) {}

// Paints at once through a window DC outside WM_PAINT; unlike WM_PAINT, it does not select the
// control's font.
void TGraphicControl::PaintNow() {
  if (!handle_)
    return;
  HDC dc = GetDC(handle_);
  Paint(dc);
  ReleaseDC(handle_, dc);
}

// ---------------------------------------------------------------------------

TScrollBox::TScrollBox(TControl* parent)
    : TControl(nullptr, parent, CreateInfo{nullptr, WS_VISIBLE | WS_CLIPCHILDREN, WS_EX_CLIENTEDGE | WS_EX_CONTROLPARENT}) {
  SetTabStop(true);
}

int TScrollBox::HorzPosition() const { return hpos_; }
int TScrollBox::VertPosition() const { return vpos_; }
void TScrollBox::SetHorzPosition(int position) { ScrollTo(position, vpos_); }
void TScrollBox::SetVertPosition(int position) { ScrollTo(hpos_, position); }

// The scroll range is the extent of the visible children: their largest right and bottom edges.
// updating_ stops a nested call, since changing the bars resizes the client area and can come back
// here through WM_SIZE and Resized.
void TScrollBox::UpdateScrollBars() {
  if (updating_ || !handle_)
    return;
  updating_ = true;
  int right = 0, bottom = 0;
  for (TControl* c : Controls()) {
    if (!c->Visible())
      continue;
    right = std::max(right, c->Left() + c->Width());
    bottom = std::max(bottom, c->Top() + c->Height());
  }
  // Showing one bar narrows the client area, which may need the other.
  for (int pass = 0; pass < 3; ++pass) {
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE;
    si.nMin = 0;
    // nMax is the last pixel of content, so with the client size as the page the bar shows no
    // scroll room once everything fits.
    si.nMax = std::max(0, right - 1);
    si.nPage = static_cast<UINT>(std::max(0, ClientWidth()));
    SetScrollInfo(handle_, SB_HORZ, &si, TRUE);
    si.nMax = std::max(0, bottom - 1);
    si.nPage = static_cast<UINT>(std::max(0, ClientHeight()));
    SetScrollInfo(handle_, SB_VERT, &si, TRUE);
  }
  updating_ = false;
  // The kept position is clamped again against the new range.
  ScrollTo(hpos_, vpos_);
}

// Clamps each position to 0 through extent minus client size, then repositions every child through
// ApplyBounds. Example: with content 500 wide and a client 300 wide, positions run 0 to 200, so
// 250 becomes 200 and -5 becomes 0. Children are moved and the box repainted only when a position
// changed.
void TScrollBox::ScrollTo(int h, int v) {
  if (!handle_)
    return;
  int right = 0, bottom = 0;
  for (TControl* c : Controls()) {
    if (!c->Visible())
      continue;
    right = std::max(right, c->Left() + c->Width());
    bottom = std::max(bottom, c->Top() + c->Height());
  }
  h = std::max(0, std::min(h, right - ClientWidth()));
  v = std::max(0, std::min(v, bottom - ClientHeight()));
  bool moved = h != hpos_ || v != vpos_;
  hpos_ = h;
  vpos_ = v;
  SetScrollPos(handle_, SB_HORZ, hpos_, TRUE);
  SetScrollPos(handle_, SB_VERT, vpos_, TRUE);
  if (moved) {
    for (TControl* c : Controls())
      c->ApplyBounds();
    Invalidate();
  }
}

// Line steps are 8 pixels and page steps the bar's page. Dragging the thumb moves the content only
// when tracking is on, while the final thumb position always does. SB_BOTTOM takes nMax and
// ScrollTo clamps it.
void TScrollBox::Scroll(int bar, WORD code) {
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_ALL;
  GetScrollInfo(handle_, bar, &si);
  int pos = bar == SB_HORZ ? hpos_ : vpos_;
  int page = static_cast<int>(si.nPage);
  bool tracking = bar == SB_HORZ ? HorzTracking : VertTracking;
  switch (code) {
  case SB_LINEUP:
    pos -= 8;
    break;
  case SB_LINEDOWN:
    pos += 8;
    break;
  case SB_PAGEUP:
    pos -= page;
    break;
  case SB_PAGEDOWN:
    pos += page;
    break;
  case SB_TOP:
    pos = 0;
    break;
  case SB_BOTTOM:
    pos = si.nMax;
    break;
  case SB_THUMBTRACK:
    if (!tracking)
      return;
    pos = si.nTrackPos;
    break;
  case SB_THUMBPOSITION:
    pos = si.nTrackPos;
    break;
  default:
    return;
  }
  if (bar == SB_HORZ)
    ScrollTo(pos, vpos_);
  else
    ScrollTo(hpos_, pos);
}

LRESULT TScrollBox::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A zero lParam means the window's own scroll bars rather than a scroll-bar child control.
  if ((message == WM_HSCROLL || message == WM_VSCROLL) && lParam == 0) {
    Scroll(message == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(wParam));
    return 0;
  }
  return TControl::WndProc(message, wParam, lParam);
}

void TScrollBox::Resized() {
  // Scroll bars are updated before alignment and OnResize.
  UpdateScrollBars();
  TControl::Resized();
}

// ---------------------------------------------------------------------------

TImageList::TImageList(TComponent* owner, int width, int height) : TComponent(owner) {
  OwnClassName(); // common controls ready
  // The list starts empty and grows 16 images at a time; ILC_MASK is what lets AddStrip use a
  // colour key.
  list_ = ImageList_Create(width, height, ILC_COLOR24 | ILC_MASK, 0, 16);
  if (list_ == nullptr)
    throw Exception("Cannot create an image list");
}

TImageList::~TImageList() {
  if (list_)
    ImageList_Destroy(list_);
}

// Adds a horizontal strip cut into images of the list's width, with the strip's bottom-left pixel
// as the transparent colour. Returns how many images were added, 0 for a null or unreadable
// bitmap. Example: a 64-pixel strip in a 16-pixel list adds 4.
int TImageList::AddStrip(HBITMAP strip) {
  BITMAP bm{};
  if (!strip || !GetObjectA(strip, sizeof(bm), &bm))
    return 0;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, strip);
  COLORREF key = GetPixel(dc, 0, bm.bmHeight - 1);
  SelectObject(dc, old);
  DeleteDC(dc);
  int before = Count();
  ImageList_AddMasked(list_, strip, key);
  return Count() - before;
}

int TImageList::Count() const { return ImageList_GetImageCount(list_); }

// ---------------------------------------------------------------------------

TToolButton::TToolButton(TToolBar* toolBar, int command) : TComponent(toolBar), toolBar_(toolBar), command_(command) {}

TToolButton* TToolButton::SetStyle(TToolButtonStyle style) {
  style_ = style;
  // Returns the button so that calls can be chained.
  return this;
}

// A state of the button: as kept until the button is on its tool bar, then
// as the tool bar answers <ask>.
bool TToolButton::State(UINT ask, bool kept) const {
  if (!added_)
    return kept;
  return SendMessageA(toolBar_->Handle(), ask, static_cast<WPARAM>(command_), 0) != 0;
}

// Sets a state of the button on its tool bar once it is there.
void TToolButton::SendState(UINT set, bool on) const {
  if (added_)
    SendMessageA(toolBar_->Handle(), set, static_cast<WPARAM>(command_), MAKELPARAM(on ? 1 : 0, 0));
}

bool TToolButton::Enabled() const {
  return State(TB_ISBUTTONENABLED, enabled_);
}

void TToolButton::SetEnabled(bool enabled) {
  enabled_ = enabled;
  SendState(TB_ENABLEBUTTON, enabled);
}

bool TToolButton::Down() const {
  return State(TB_ISBUTTONCHECKED, down_);
}

void TToolButton::SetDown(bool down) {
  down_ = down;
  // When a grouped check button goes down, neighbours are walked left and right and put up while
  // they are grouped check buttons; the first button of another kind ends the group on that side.
  // Example: in [a g1 g2 g3 b], pressing g2 puts up g1 and g3 but never a or b.
  if (down && Grouped && style_ == TToolButtonStyle::tbsCheck) {
    // One button of a group is down: the neighbours of the same group go up.
    const auto& all = toolBar_->Buttons();
    auto self = std::find(all.begin(), all.end(), this) - all.begin();
    for (int dir : {-1, 1}) {
      for (long i = static_cast<long>(self) + dir; i >= 0 && i < static_cast<long>(all.size()); i += dir) {
        TToolButton* other = all[static_cast<size_t>(i)];
        if (!other->Grouped || other->style_ != TToolButtonStyle::tbsCheck)
          break;
        other->down_ = false;
        other->SendState(TB_CHECKBUTTON, false);
      }
    }
  }
  SendState(TB_CHECKBUTTON, down);
}

void TToolButton::Click() {
  if (OnClick)
    OnClick(this);
}

TToolBar::TToolBar(TControl* parent)
    : TControl(nullptr, parent,
               CreateInfo{TOOLBARCLASSNAMEA,
                          WS_VISIBLE | WS_CLIPCHILDREN | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NORESIZE |
                              CCS_NOPARENTALIGN | CCS_NODIVIDER,
                          0}) {
  // The structure size goes first so the tool bar can read the TBBUTTON entries Realize adds;
  // images are 16x16.
  SendMessageA(handle_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  SendMessageA(handle_, TB_SETBITMAPSIZE, 0, MAKELPARAM(16, 16));
  if (HWND tip = reinterpret_cast<HWND>(SendMessageA(handle_, TB_GETTOOLTIPS, 0, 0)))
    SetPropA(tip, kTipOwnerProp, this);
  SetBounds(0, 0, parent ? parent->ClientWidth() : 100, 26);
}

void TToolBar::SetImages(TImageList* images) {
  SendMessageA(handle_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images ? images->Handle() : nullptr));
}

TToolButton* TToolBar::AddButton() {
  // Each button gets the next command ID and is owned by the tool bar as a component. It stays off
  // the window until Realize.
  auto* button = new TToolButton(this, nextCommand_++);
  buttons_.push_back(button);
  return button;
}

// Adds only buttons not yet on the tool bar, in buttons_ order, so a button's tool-bar index
// matches its index in buttons_, which ButtonRect relies on. A divider's DividerWidth goes in
// iBitmap, which a separator uses as its width, and iString -1 means no text.
void TToolBar::Realize() {
  for (TToolButton* b : buttons_) {
    if (b->added_)
      continue;
    TBBUTTON tb{};
    if (b->style_ == TToolButtonStyle::tbsDivider) {
      tb.iBitmap = b->DividerWidth;
      tb.idCommand = b->command_;
      tb.fsStyle = TBSTYLE_SEP;
      tb.fsState = TBSTATE_ENABLED;
    } else {
      tb.iBitmap = b->ImageIndex;
      tb.idCommand = b->command_;
      // States kept before realizing become the button's first state on the tool bar.
      tb.fsState = static_cast<BYTE>((b->enabled_ ? TBSTATE_ENABLED : 0) | (b->down_ ? TBSTATE_CHECKED : 0));
      tb.fsStyle = static_cast<BYTE>(b->style_ == TToolButtonStyle::tbsCheck
                                         ? (b->Grouped ? TBSTYLE_CHECKGROUP : TBSTYLE_CHECK)
                                         : TBSTYLE_BUTTON);
    }
    tb.iString = -1;
    SendMessageA(handle_, TB_ADDBUTTONSA, 1, reinterpret_cast<LPARAM>(&tb));
    b->added_ = true;
  }
  SyncHeight();
}

// The height becomes the lowest bottom of the buttons and child controls plus 4, and is changed
// only when it differs; with nothing found it stays as is.
void TToolBar::SyncHeight() {
  int bottom = 0;
  int count = static_cast<int>(SendMessageA(handle_, TB_BUTTONCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    RECT r{};
    if (SendMessageA(handle_, TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)))
      bottom = std::max(bottom, static_cast<int>(r.bottom));
  }
  for (TControl* c : Controls())
    bottom = std::max(bottom, c->Top() + c->Height());
  if (bottom > 0 && bottom + 4 != Height())
    SetHeight(bottom + 4);
}

RECT TToolBar::ButtonRect(const TToolButton* button) const {
  RECT r{};
  auto it = std::find(buttons_.begin(), buttons_.end(), button);
  if (it != buttons_.end())
    SendMessageA(handle_, TB_GETITEMRECT, static_cast<WPARAM>(it - buttons_.begin()), reinterpret_cast<LPARAM>(&r));
  return r;
}

TToolButton* TToolBar::ByCommand(int command) const {
  for (TToolButton* b : buttons_)
    if (b->command_ == command)
      return b;
  return nullptr;
}

void TToolBar::CommandNotify(WORD, WORD id) {
  // The command ID from WM_COMMAND selects the button; dividers and disabled buttons do not click.
  TToolButton* b = ByCommand(id);
  if (b && b->style_ != TToolButtonStyle::tbsDivider && b->Enabled())
    b->Click();
}

LRESULT TToolBar::NotifyNotify(NMHDR* header) {
  if (header->code == TTN_GETDISPINFOA) {
    auto* info = reinterpret_cast<NMTTDISPINFOA*>(header);
    TToolButton* b = ByCommand(static_cast<int>(header->idFrom));
    // The text comes from the button's Hint only while ShowHint is on. It is held in the hintText_
    // member, so the pointer given to the tooltip stays valid after return.
    hintText_ = ShowHint && b ? b->Hint : std::string();
    info->lpszText = &hintText_[0];
    info->hinst = nullptr;
    return 0;
  }
  if (header->code == TBN_GETINFOTIPA) {
    auto* info = reinterpret_cast<NMTBGETINFOTIPA*>(header);
    TToolButton* b = ByCommand(info->iItem);
    // The hint is copied into the caller's buffer, cut to cchTextMax.
    if (info->pszText && info->cchTextMax > 0) {
      std::string text = ShowHint && b ? b->Hint : std::string();
      lstrcpynA(info->pszText, text.c_str(), info->cchTextMax);
    }
    return 0;
  }
  return 0;
}

LRESULT TToolBar::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    // The tooltip's link back to the tool bar is removed before the window goes away.
    if (HWND tip = reinterpret_cast<HWND>(SendMessageA(handle_, TB_GETTOOLTIPS, 0, 0)))
      RemovePropA(tip, kTipOwnerProp);
  }
  return TControl::WndProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------

TStatusBar::TStatusBar(TControl* parent)
    : TControl(nullptr, parent,
               CreateInfo{STATUSCLASSNAMEA, WS_VISIBLE | CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER, 0}) {
  // The bar is created with CCS_NORESIZE, so its size is set here and its placement is left to
  // alignment.
  SetBounds(0, 0, parent ? parent->ClientWidth() : 100, 19);
}

int TStatusBar::AddPanel(int width, const std::string& text, bool rightAligned) {
  panels_.push_back(Panel{width, rightAligned});
  ApplyParts();
  int index = static_cast<int>(panels_.size()) - 1;
  SetPanelText(index, text);
  return index;
}

// SB_SETPARTS takes each part's right edge, so the widths are summed and the last edge is -1,
// reaching the bar's right end. Example: widths 100, 50 and 80 give edges 100, 150 and -1.
void TStatusBar::ApplyParts() {
  std::vector<int> edges;
  int x = 0;
  for (const Panel& p : panels_) {
    x += p.width;
    edges.push_back(x);
  }
  if (!edges.empty())
    edges.back() = -1;
  SendMessageA(handle_, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
}

void TStatusBar::SetPanelText(int index, const std::string& text) {
  if (index < 0 || index >= PanelCount())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  // Two leading tabs right-align a part's text; PanelText strips leading tabs again.
  std::string shown = panels_[static_cast<size_t>(index)].right ? "\t\t" + text : text;
  SendMessageA(handle_, SB_SETTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(shown.c_str()));
}

std::string TStatusBar::PanelText(int index) const {
  if (index < 0 || index >= PanelCount())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  // The text length is in the low word of the result.
  LRESULT length = LOWORD(SendMessageA(handle_, SB_GETTEXTLENGTHA, static_cast<WPARAM>(index), 0));
  std::string text(static_cast<size_t>(length) + 1, '\0');
  SendMessageA(handle_, SB_GETTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&text[0]));
  text.resize(static_cast<size_t>(length));
  size_t start = text.find_first_not_of('\t');
  return start == std::string::npos ? std::string() : text.substr(start);
}

void TStatusBar::Resized() {
  ApplyParts();
  TControl::Resized();
}

} // namespace platform
