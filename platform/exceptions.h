#pragma once
// The one exception family of the viewer and the import plug-in.
#include <stdexcept>
#include <string>

namespace platform {

class Exception : public std::exception {
public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

private:
  std::string message_;
};

// Report-pack failures.
class ERpError : public Exception {
public:
  using Exception::Exception;
};

// A failed system or OLE call, with its error code.
class EOleSysError : public Exception {
public:
  EOleSysError(std::string message, long errorCode)
      : Exception(std::move(message)), errorCode_(errorCode) {}
  long ErrorCode() const { return errorCode_; }

private:
  long errorCode_;
};

// More classes of the family are appended below this line.

// A list or collection index outside its items ("List index out of bounds (%d)").
class EListError : public Exception {
public:
  using Exception::Exception;
};

// A text that is not a number.
class EConvertError : public Exception {
public:
  using Exception::Exception;
};

// Stream failures: opening or creating a file, short reads and writes.
class EStreamError : public Exception {
public:
  using Exception::Exception;
};
class EFOpenError : public EStreamError {
public:
  using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
public:
  using EStreamError::EStreamError;
};
class EReadError : public EStreamError {
public:
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
public:
  using EStreamError::EStreamError;
};

// Bytes that are no valid picture of their kind ("Metafile is not valid").
class EInvalidGraphic : public Exception {
public:
  using Exception::Exception;
};

// Printer failures: no valid printer, a job call out of order, a job the
// spooler refuses.
class EPrinter : public Exception {
public:
  using Exception::Exception;
};

} // namespace platform
