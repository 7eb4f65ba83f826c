// Comments (several per sheet, one longer than a record, one of two lines)
// and data validations of every kind, written by Apache POI; beside the
// workbook the same one without them (_plain) and what was declared
// (.objects, the format of make_objects_fixtures.sh). POI stores an empty
// prompt or error text as one zero character. Run by make_objects_fixtures.sh.
import java.io.FileOutputStream;
import java.io.PrintWriter;
import org.apache.poi.hssf.usermodel.*;
import org.apache.poi.ss.usermodel.*;
import org.apache.poi.ss.util.CellRangeAddressList;

public class ObjectsBook {
  static String hex(String s) throws Exception {
    if (s == null || s.isEmpty()) return "-";
    StringBuilder b = new StringBuilder();
    for (byte x : s.getBytes("windows-1252")) b.append(String.format("%02x", x & 0xFF));
    return b.toString();
  }

  static String stored(String s) throws Exception {
    if (s == null || s.isEmpty()) s = "\0";
    boolean wide = false;
    for (char c : s.toCharArray()) wide |= c > 127;
    StringBuilder b = new StringBuilder();
    for (byte x : s.getBytes(wide ? "UTF-16LE" : "US-ASCII")) b.append(String.format("%02x", x & 0xFF));
    return b.toString();
  }

  static final String LONG;
  static {
    StringBuilder b = new StringBuilder();
    for (int i = 0; i < 10000; i++) b.append((char) ('a' + i % 26));
    LONG = b.toString();
  }
  // sheet, row, column, text
  static final Object[][] NOTES = {
    {0, 1, 1, "Short note"}, {0, 0, 0, "first line\nsecond line"}, {0, 2, 2, LONG},
    {0, 4, 3, "caf\u00e9 cr\u00e8me \u20ac"}, {1, 3, 0, "On the second sheet"},
  };

  public static void main(String[] args) throws Exception {
    for (int plain = 0; plain < 2; plain++) {
      HSSFWorkbook wb = new HSSFWorkbook();
      HSSFSheet[] sheets = {wb.createSheet("Data"), wb.createSheet("More")};
      for (int r = 0; r < 12; r++) {
        HSSFRow row = sheets[0].createRow(r);
        row.createCell(0).setCellValue("item " + r);
        row.createCell(1).setCellValue(r * 2.5);
        if (r < 6) sheets[1].createRow(r).createCell(0).setCellValue(r + 100);
      }
      sheets[0].getRow(3).createCell(3).setCellValue("caf\u00e9");
      if (plain == 0) {
        for (HSSFSheet s : sheets) s.createDrawingPatriarch();
        for (Object[] n : NOTES) {
          HSSFSheet s = sheets[(Integer) n[0]];
          int r = (Integer) n[1], c = (Integer) n[2];
          HSSFComment comment = s.getDrawingPatriarch().createCellComment(
              new HSSFClientAnchor(0, 0, 0, 0, (short) (c + 1), r, (short) (c + 3), r + 3));
          comment.setString(new HSSFRichTextString((String) n[3]));
          comment.setRow(r);
          comment.setColumn(c);
        }
      }
      PrintWriter w = plain == 0 ? new PrintWriter(args[1]) : null;
      if (w != null)
        for (Object[] n : NOTES) w.println("note " + n[0] + " " + n[1] + " " + n[2] + " " + hex((String) n[3]));
      // sheet, first row, last row, first column, last column, constraint, type, style, operator,
      // input title, input text, error title, error text, formula 1, formula 2 (as shown)
      Object[][] rules = {
        {0, 0, 0, 5, 5, DVConstraint.createNumericConstraint(DataValidationConstraint.ValidationType.INTEGER,
            DataValidationConstraint.OperatorType.BETWEEN, "1", "10"), 1, 0, 0, "Whole", "From 1 to 10", "Wrong",
            "Not between 1 and 10", "1", "10"},
        {0, 1, 2, 5, 5, DVConstraint.createNumericConstraint(DataValidationConstraint.ValidationType.DECIMAL,
            DataValidationConstraint.OperatorType.GREATER_THAN, "0.5", null), 2, 1, 4, null, null, null, null,
            "0.5", ""},
        {0, 3, 3, 5, 5, DVConstraint.createExplicitListConstraint(new String[] {"a", "b", "c"}), 3, 2, 0,
            "Pr\u00e9fix \u20ac", "Choose", null, null, "\"a\0b\0c\"", ""},
        {0, 4, 4, 5, 5, DVConstraint.createFormulaListConstraint("$A$1:$A$5"), 3, 0, 0, null, null, null, null,
            "$A$1:$A$5", ""},
        {0, 5, 5, 5, 5, DVConstraint.createNumericConstraint(DataValidationConstraint.ValidationType.TEXT_LENGTH,
            DataValidationConstraint.OperatorType.LESS_OR_EQUAL, "5", null), 6, 0, 7, null, null, null, null, "5", ""},
        {0, 8, 8, 5, 5, DVConstraint.createCustomFormulaConstraint("AND(B9>0,B9<100)"), 7, 0, 0, null, null, null,
            null, "AND(B9>0,B9<100)", ""},
        {1, 1, 3, 1, 2, DVConstraint.createNumericConstraint(DataValidationConstraint.ValidationType.INTEGER,
            DataValidationConstraint.OperatorType.GREATER_OR_EQUAL, "=Data!$B$1", null), 1, 0, 6, null, null, null,
            null, "Data!$B$1", ""},
      };
      int[] styles = {DataValidation.ErrorStyle.STOP, DataValidation.ErrorStyle.WARNING, DataValidation.ErrorStyle.INFO};
      for (Object[] v : rules) {
        if (plain == 0) {
          HSSFSheet s = sheets[(Integer) v[0]];
          HSSFDataValidation dv = new HSSFDataValidation(
              new CellRangeAddressList((Integer) v[1], (Integer) v[2], (Integer) v[3], (Integer) v[4]),
              (DVConstraint) v[5]);
          dv.setErrorStyle(styles[(Integer) v[7]]);
          dv.createPromptBox((String) v[9], (String) v[10]);
          dv.createErrorBox((String) v[11], (String) v[12]);
          s.addValidationData(dv);
        }
        if (w != null)
          w.println("valid " + v[0] + " " + v[6] + " " + v[7] + " " + v[8] + " " + stored((String) v[9]) + " "
              + stored((String) v[11]) + " " + stored((String) v[10]) + " " + stored((String) v[12]) + " "
              + hex((String) v[13]) + " " + hex((String) v[14]) + " " + v[1] + "," + v[2] + "," + v[3] + "," + v[4]);
      }
      if (w != null) w.close();
      try (FileOutputStream out = new FileOutputStream(plain == 0 ? args[0] : args[0].replace(".xls", "_plain.xls"))) {
        wb.write(out);
      }
    }
  }
}
