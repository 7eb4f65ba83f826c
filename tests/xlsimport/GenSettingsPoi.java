// A BIFF8 workbook with page setup, margins, header and footer, page breaks,
// merged cells, outline groups, hyperlinks (web, mail, file, a place in the
// workbook), frozen and split panes and zoom, written by Apache POI (HSSF);
// with "plain" the same cells without any of those settings.
// Run by make_settings_fixtures.sh.
import java.io.FileOutputStream;

import org.apache.poi.common.usermodel.HyperlinkType;
import org.apache.poi.hssf.usermodel.HSSFHyperlink;
import org.apache.poi.hssf.usermodel.HSSFPrintSetup;
import org.apache.poi.hssf.usermodel.HSSFRow;
import org.apache.poi.hssf.usermodel.HSSFSheet;
import org.apache.poi.hssf.usermodel.HSSFWorkbook;
import org.apache.poi.ss.usermodel.Sheet;
import org.apache.poi.ss.util.CellRangeAddress;

public class GenSettingsPoi {
  public static void main(String[] args) throws Exception {
    boolean plain = args.length > 1 && args[1].equals("plain");
    HSSFWorkbook book = new HSSFWorkbook();
    HSSFSheet setup = book.createSheet("Setup");
    HSSFSheet links = book.createSheet("Links");
    for (int r = 0; r < 30; r++) {
      HSSFRow row = setup.createRow(r);
      row.createCell(0).setCellValue("item " + r);
      for (int c = 1; c < 5; c++)
        row.createCell(c).setCellValue(r * 0.5 - c);
    }
    String[][] targets = {
        {"URL", "https://poi.apache.org/", "POI home"},
        {"EMAIL", "mailto:poi@example.org?subject=Hello", "Mail"},
        {"FILE", "other.xls", "Relative file"},
        {"FILE", "C:\\data\\book.xls", "Absolute file"},
        {"DOCUMENT", "'Setup'!B3", "Setup B3"},
    };
    for (int r = 0; r < targets.length; r++) {
      HSSFRow row = links.createRow(r);
      row.createCell(0).setCellValue(targets[r][2]);
      row.createCell(1).setCellValue(r + 100);
      if (plain)
        continue;
      HSSFHyperlink link = book.getCreationHelper().createHyperlink(HyperlinkType.valueOf(targets[r][0]));
      link.setAddress(targets[r][1]);
      row.getCell(0).setHyperlink(link);
      link.setLabel(targets[r][2]); // the cell gives each link a label of its kind first
    }
    if (!plain) {
      setup.setMargin(Sheet.LeftMargin, 0.3);
      setup.setMargin(Sheet.RightMargin, 0.35);
      setup.setMargin(Sheet.TopMargin, 0.9);
      setup.setMargin(Sheet.BottomMargin, 0.95);
      HSSFPrintSetup ps = setup.getPrintSetup();
      ps.setLandscape(false);
      ps.setScale((short) 70);
      ps.setPageStart((short) 5);
      ps.setUsePage(true);
      ps.setCopies((short) 3);
      ps.setHeaderMargin(0.2);
      ps.setFooterMargin(0.25);
      ps.setNoColor(true);
      ps.setDraft(true);
      ps.setNotes(true);
      ps.setLeftToRight(true);
      setup.getHeader().setLeft("POI left");
      setup.getHeader().setCenter("Centre &P");
      setup.getFooter().setRight("&D");
      setup.setRowBreak(14);
      setup.setColumnBreak(3);
      setup.setPrintGridlines(true);
      setup.setPrintRowAndColumnHeadings(true);
      setup.setHorizontallyCenter(true);
      setup.setAutobreaks(false);
      setup.setFitToPage(true);
      setup.setRowSumsBelow(false);
      setup.createFreezePane(0, 3);
      setup.setZoom(5, 8);
      setup.setDisplayGridlines(false);
      setup.setDisplayZeros(false);
      setup.setDisplayRowColHeadings(false);
      setup.setDefaultColumnWidth(12);
      setup.setDefaultRowHeight((short) 400);
      setup.groupRow(20, 24);
      setup.groupColumn(1, 2);
      setup.addMergedRegion(new CellRangeAddress(26, 27, 0, 2));
      links.createSplitPane(2000, 1000, 0, 0, Sheet.PANE_LOWER_LEFT);
      links.setZoom(2, 1);
      book.setActiveSheet(1);
      book.setSelectedTab(1);
    }
    try (FileOutputStream out = new FileOutputStream(args[0])) {
      book.write(out);
    }
  }
}
