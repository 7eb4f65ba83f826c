#!/usr/bin/perl
# A BIFF8 workbook with page setup, margins, header and footer, page breaks,
# merged cells, hyperlinks (web, mail, a place in the workbook, files),
# frozen and split panes, zoom and outline levels, written by
# Spreadsheet::WriteExcel; and the same cells without any of those settings
# ("_plain"). Run by make_settings_fixtures.sh.
use strict;
use warnings;
use Spreadsheet::WriteExcel;

my $out = shift;

for my $plain (0, 1) {
  my $file = $plain ? 'writeexcel_settings_plain.xls' : 'writeexcel_settings.xls';
  my $book = Spreadsheet::WriteExcel->new("$out/$file");
  $book->set_1904() unless $plain;
  my $print = $book->add_worksheet('Print');
  my $links = $book->add_worksheet('Links');
  my $panes = $book->add_worksheet('Panes');
  my $split = $book->add_worksheet('Split');

  for my $r (0 .. 39) {
    $print->write_string($r, 0, "row $r");
    $print->write_number($r, $_, $r * 10 + $_ + 0.25) for 1 .. 5;
  }
  for my $r (0 .. 29) {
    $panes->write_number($r, $_, $r - $_) for 0 .. 7;
    $split->write_string($r, $_, chr(65 + $_) . $r) for 0 .. 3;
  }
  my @link = (
    ['A1', 'http://www.example.org/index.html', 'Example site'],
    ['A2', 'mailto:info@example.org', 'Write to us'],
    ['A3', 'internal:Print!B5', 'Print B5'],
    ['A4', 'external:c:\\temp\\report.xls', 'Report file'],
    ['A5', 'external:..\\data\\other.xls', 'Relative file'],
    ['A6', 'ftp://ftp.example.org/pub/', 'ftp://ftp.example.org/pub/'],
  );
  for my $l (@link) {
    if ($plain) {
      $links->write_string($l->[0], $l->[2]);
    } else {
      $links->write_url($l->[0], $l->[1], $l->[2]);
    }
  }
  $links->write_number(7, $_, $_ * 2) for 0 .. 5;
  $links->write_string('C2', 'Merged title');
  $links->write_string('C6', 'tall');
  $links->write_number(11, 0, 11);
  next if $plain;

  $book->set_country(49);

  $print->set_landscape();
  $print->center_horizontally();
  $print->center_vertically();
  $print->set_margin_left(0.25);
  $print->set_margin_right(0.5);
  $print->set_margin_top(0.75);
  $print->set_margin_bottom(1.25);
  $print->set_header('&LLeft&CCentre&RPage &P of &N', 0.4);
  $print->set_footer('&C&D &T', 0.45);
  $print->print_row_col_headers();
  $print->hide_gridlines(0);
  $print->set_print_scale(85);
  $print->set_start_page(3);
  $print->print_across();
  $print->set_h_pagebreaks(10, 25);
  $print->set_v_pagebreaks(2);

  my $centre = $book->add_format(align => 'center');
  $links->merge_range('C2:E3', 'Merged title', $centre);
  $links->merge_range('C6:C7', 'tall', $centre);
  $links->fit_to_pages(1, 2);
  $links->set_row(10, undef, undef, 0, 1);
  $links->set_row(11, undef, undef, 0, 2);
  $links->set_footer('&CLinks');

  $panes->freeze_panes(2, 1);
  $panes->set_zoom(150);
  $panes->hide_gridlines(2);
  $panes->activate();

  $split->split_panes(30, 20);
  $split->set_zoom(75);
  $split->set_header('&C' . ('h' x 252));
}
