// A workbook with defined names (global, local to a sheet, a union), print
// titles, a reference to another workbook, an add-in function and 3-D
// references, written by Apache POI; beside it the declared names and
// formulas in the format of gen_names.py. Run by gen_names_poi.sh.
import java.io.FileOutputStream;
import java.io.PrintWriter;
import org.apache.poi.hssf.usermodel.*;
import org.apache.poi.ss.usermodel.*;
import org.apache.poi.ss.util.CellRangeAddress;

public class NamesBook {
  static String hex(String s) throws Exception {
    StringBuilder b = new StringBuilder();
    for (byte x : s.getBytes("windows-1252")) b.append(String.format("%02x", x & 0xFF));
    return b.toString();
  }

  public static void main(String[] args) throws Exception {
    HSSFWorkbook other = new HSSFWorkbook();
    other.createSheet("Rates").createRow(0).createCell(0).setCellValue(7);
    HSSFWorkbook wb = new HSSFWorkbook();
    HSSFSheet data = wb.createSheet("Data");
    HSSFSheet calc = wb.createSheet("Calc");
    for (int r = 0; r < 4; r++) data.createRow(r).createCell(0).setCellValue(10 * (r + 1));
    data.getRow(0).createCell(1).setCellValue(0.25);
    Name n = wb.createName(); n.setNameName("Rate"); n.setRefersToFormula("Data!$B$1");
    n = wb.createName(); n.setNameName("Prices"); n.setRefersToFormula("Data!$A$1:$A$4");
    n = wb.createName(); n.setNameName("Local"); n.setSheetIndex(1); n.setRefersToFormula("Data!$A$3");
    n = wb.createName(); n.setNameName("Both"); n.setRefersToFormula("Data!$A$1,Data!$B$1");
    calc.setRepeatingRows(CellRangeAddress.valueOf("1:2"));
    String[] formulas = {
      "SUM(Prices)*Rate", "[other.xls]Rates!A1*2", "EDATE(Data!A1,1)", "MID(\"abcdef\",2,3)",
      "IF(ISNA(NA()),-1,0)", "Local+1", "SUM(Data:Calc!A1)", "ROUND(Data!A2/3,2)", "70000+1",
      "SUM(Both)", "COUNTIF(Data!A1:A4,\">15\")",
    };
    // Add-in functions before the other workbook is linked (this POI
    // cannot look them up past a linked workbook).
    for (int pass = 0; pass < 2; pass++) {
      if (pass == 1) wb.linkExternalWorkbook("other.xls", other);
      for (int i = 0; i < formulas.length; i++)
        if (formulas[i].startsWith("[") == (pass == 1))
          calc.createRow(i + 2).createCell(0).setCellFormula(formulas[i]);
    }
    try (FileOutputStream out = new FileOutputStream(args[0])) { wb.write(out); }
    try (PrintWriter w = new PrintWriter(args[1])) {
      for (int i = 0; i < wb.getNumberOfNames(); i++) {
        Name m = wb.getNameAt(i);
        String name = m.getNameName().equals("Print_Titles") ? "\u0007" : m.getNameName();
        w.println("name " + (m.getSheetIndex() + 1) + " " + hex(name) + " " + hex(m.getRefersToFormula()));
      }
      for (int i = 0; i < formulas.length; i++) w.println("formula 1 " + (i + 2) + " 0 " + hex(formulas[i]));
    }
  }
}
