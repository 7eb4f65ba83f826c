// Pictures of every kind written by Apache POI: PNG, JPEG, device-independent
// bitmaps (the bitmap files without their file header, of 8, 4 and 1 bits
// and one with 16 colours used), an enhanced and a Windows metafile (POI
// drops the placeable header of the latter and compresses both), several on
// a sheet, on two sheets, the PNG placed twice, beside a comment
// (poi_pictures). A second workbook (poi_metafiles_pictures) holds large
// metafile pictures: two scanned pages held as bitmap metafiles of
// 17,280,228 and 60,000,228 bytes, a bar chart of 2,880,228 bytes placed
// twice and a small drawn metafile, each deflated by POI. Each workbook comes
// with the same workbook without them (_plain) and where each picture was
// placed (.pictures, the format of make_picture_fixtures.sh). Run by
// make_picture_fixtures.sh.
//   PicturesBook <output folder> <image folder>
import java.io.ByteArrayOutputStream;
import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.io.InputStream;
import java.io.PrintWriter;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.Arrays;
import java.util.zip.GZIPInputStream;
import org.apache.poi.hssf.usermodel.*;
import org.apache.poi.ss.usermodel.*;

public class PicturesBook {
  // sheet, image, column 1, offset, row 1, offset, column 2, offset, row 2, offset
  static final Object[][] PLACED = {
    {0, "shapes.png", 1, 0, 1, 0, 3, 512, 4, 128},
    {0, "photo.jpg", 4, 100, 1, 50, 6, 900, 6, 200},
    {0, "pal8.bmp", 1, 10, 8, 20, 2, 1000, 11, 255},
    {0, "nibble.bmp", 4, 0, 8, 0, 5, 0, 10, 0},
    {0, "mono.bmp", 7, 300, 8, 30, 8, 700, 9, 100},
    {0, "used16.bmp", 9, 0, 1, 0, 10, 1023, 3, 255},
    {1, "drawing.emf", 0, 0, 0, 0, 4, 0, 8, 0},
    {1, "drawing_placeable.wmf", 5, 64, 0, 16, 9, 64, 8, 16},
    {1, "shapes.png", 2, 0, 10, 0, 3, 0, 12, 0},
    {1, "clear.png", 6, 0, 10, 0, 7, 0, 12, 0},
  };
  static final Object[][] METAFILES = {
    {0, "scan.emf", 0, 0, 0, 0, 5, 0, 20, 0},
    {0, "scan_large.emf", 6, 128, 0, 64, 12, 512, 24, 128},
    {1, "chart.emf", 1, 0, 1, 0, 4, 700, 12, 100},
    {1, "drawing.emf", 6, 0, 1, 0, 9, 0, 8, 0},
    {1, "chart.emf", 6, 200, 10, 30, 8, 1000, 18, 255},
  };

  static int type(String name) {
    if (name.endsWith(".png")) return Workbook.PICTURE_TYPE_PNG;
    if (name.endsWith(".jpg")) return Workbook.PICTURE_TYPE_JPEG;
    if (name.endsWith(".bmp")) return Workbook.PICTURE_TYPE_DIB;
    if (name.endsWith(".emf")) return Workbook.PICTURE_TYPE_EMF;
    return Workbook.PICTURE_TYPE_WMF;
  }

  // The image's bytes, from its gzipped file where it is kept so.
  static byte[] image(String folder, String name) throws Exception {
    if (Files.exists(Paths.get(folder, name)))
      return Files.readAllBytes(Paths.get(folder, name));
    try (InputStream in = new GZIPInputStream(new FileInputStream(Paths.get(folder, name + ".gz").toFile()))) {
      ByteArrayOutputStream bytes = new ByteArrayOutputStream();
      in.transferTo(bytes);
      return bytes.toByteArray();
    }
  }

  // Places the pictures on the drawings, each image stored once, and writes
  // where they went to <base>.pictures.
  static void place(HSSFWorkbook wb, HSSFPatriarch[] drawings, Object[][] placed, String images, String base)
      throws Exception {
    java.util.Map<String, Integer> added = new java.util.HashMap<>();
    for (Object[] p : placed) {
      String name = (String) p[1];
      Integer index = added.get(name);
      if (index == null) {
        byte[] bytes = image(images, name);
        if (name.endsWith(".bmp")) bytes = Arrays.copyOfRange(bytes, 14, bytes.length);
        index = wb.addPicture(bytes, type(name));
        added.put(name, index);
      }
      drawings[(Integer) p[0]].createPicture(new HSSFClientAnchor((Integer) p[3], (Integer) p[5],
          (Integer) p[7], (Integer) p[9], (short) (int) (Integer) p[2], (Integer) p[4],
          (short) (int) (Integer) p[6], (Integer) p[8]), index);
    }
    try (PrintWriter w = new PrintWriter(base + ".pictures")) {
      for (Object[] p : placed)
        w.println("placed " + p[0] + " " + p[2] + " " + p[3] + " " + p[4] + " " + p[5] + " " + p[6] + " " + p[7]
            + " " + p[8] + " " + p[9] + " " + p[1]);
    }
  }

  static void write(HSSFWorkbook wb, String base, int plain) throws Exception {
    try (FileOutputStream o = new FileOutputStream(base + (plain == 1 ? "_plain" : "") + ".xls")) {
      wb.write(o);
    }
  }

  public static void main(String[] args) throws Exception {
    String out = args[0], images = args[1];
    for (int plain = 0; plain < 2; plain++) {
      HSSFWorkbook wb = new HSSFWorkbook();
      HSSFSheet[] sheets = {wb.createSheet("Bitmaps"), wb.createSheet("Metafiles"), wb.createSheet("Cells")};
      for (int r = 0; r < 16; r++) {
        sheets[0].createRow(r).createCell(12).setCellValue("text " + r);
        sheets[0].getRow(r).createCell(13).setCellValue(r / 4.0);
        if (r < 9) sheets[1].createRow(r).createCell(10).setCellValue(r * 100 + 1);
        if (r < 3) sheets[2].createRow(r).createCell(0).setCellValue(r % 2 == 0);
      }
      if (plain == 0) {
        HSSFPatriarch[] drawings = {sheets[0].createDrawingPatriarch(), sheets[1].createDrawingPatriarch()};
        place(wb, drawings, PLACED, images, out + "/poi_pictures");
        HSSFComment comment = drawings[0].createCellComment(new HSSFClientAnchor(0, 0, 0, 0, (short) 13, 2, (short) 15, 5));
        comment.setString(new HSSFRichTextString("A comment beside the pictures"));
        comment.setRow(2);
        comment.setColumn(12);
      }
      write(wb, out + "/poi_pictures", plain);
    }
    for (int plain = 0; plain < 2; plain++) {
      HSSFWorkbook wb = new HSSFWorkbook();
      HSSFSheet[] sheets = {wb.createSheet("Scans"), wb.createSheet("Charts")};
      for (int r = 0; r < 12; r++) {
        sheets[0].createRow(r).createCell(14).setCellValue("page " + (r + 1));
        sheets[0].getRow(r).createCell(15).setCellValue(r * 2.5);
        sheets[1].createRow(r).createCell(0).setCellValue(r % 3 == 0 ? "quarter " + (r / 3 + 1) : "");
        sheets[1].getRow(r).createCell(10).setCellValue(1000 + r * r);
      }
      if (plain == 0)
        place(wb, new HSSFPatriarch[] {sheets[0].createDrawingPatriarch(), sheets[1].createDrawingPatriarch()},
            METAFILES, images, out + "/poi_metafiles_pictures");
      write(wb, out + "/poi_metafiles_pictures", plain);
    }
  }
}
