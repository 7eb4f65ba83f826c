#pragma once
// Fixed texts of the workbook reader.

namespace xls {

inline constexpr const char* SInvalidValue = "Invalid value";
inline constexpr const char* SInvalidFormulaCellType = "Invalid Formula cell type";
inline constexpr const char* SNotAWorkbook = "File is not a Excel Workbook";
inline constexpr const char* SOleError = "OLE error %.8x";
inline constexpr const char* SContinueMissing = "CONTINUE record is missing in SST";
inline constexpr const char* SUnhandledStringType = "STT: Unhandled string type in Read (%.2X) # %d";
inline constexpr const char* SSplitError = "SST split error: unicode part in compressed string.";
inline constexpr const char* SSSTIndexRange = "SST index out of range (%d:%d)";
// "Sheet name \"<name>\" allready exists"; the name may hold a zero marker.
inline constexpr const char* SSheetNamePrefix = "Sheet name ";
inline constexpr const char* SSheetNameSuffix = " allready exists";
inline constexpr const char* SHeaderTooLong = "Header is limited to max 255 characthers";
inline constexpr const char* SFooterTooLong = "Footer is limited to max 255 characthers";
inline constexpr const char* SFormatTooLong = "Format string more than 255 characthers";
inline constexpr const char* SNoFonts = "No Fonts";
inline constexpr const char* SBOFMissing = "BOF is missing in file";
inline constexpr const char* SInvalidBOFSize = "Invalid BOF size";
inline constexpr const char* SErrorOnReading = "Error on reading record # %d";
inline constexpr const char* SPasswordProtected = "File is password protected";
inline constexpr const char* SUnknownSharedPtg = "Unknown ptg[%.2X] in Shared Formula";
inline constexpr const char* SNoSupBook = "No SUPBOOK for EXTERNNAME";
inline constexpr const char* SNameMissing = "Name is missing";
// Followed by a space and the name in double quotes.
inline constexpr const char* SNameExists = "There is allready an area named";
inline constexpr const char* SUnhandledDVString = "Unhandled string in DV";
// Followed by the name or extension in double quotes.
inline constexpr const char* SCannotFindFile = "Can not find file ";
inline constexpr const char* SUnknownPictureType = "Unknown picture file type ";
inline constexpr const char* SZoomRange = "Value can be between 1% - 999%";
// Followed by the file name.
inline constexpr const char* SCannotCreateFile = "Cannot create file ";
inline constexpr const char* SStreamWriteError = "Stream write error";

} // namespace xls
