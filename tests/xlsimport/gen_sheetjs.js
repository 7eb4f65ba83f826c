// Writes BIFF2, BIFF5 and BIFF8 workbooks with the "xlsx" npm package
// (SheetJS), an independent writer. Run by make_import_fixtures.sh.
const XLSX = require('xlsx');
const out = process.argv[2];

function sheet(rows) {
  const ws = {};
  let maxR = 0, maxC = 0;
  rows.forEach((row, r) => row.forEach((cell, c) => {
    if (cell === null) return;
    ws[XLSX.utils.encode_cell({r, c})] = cell;
    maxR = Math.max(maxR, r); maxC = Math.max(maxC, c);
  }));
  ws['!ref'] = XLSX.utils.encode_range({s: {r: 0, c: 0}, e: {r: maxR, c: maxC}});
  return ws;
}

const values = [
  [{t: 's', v: 'Name'}, {t: 's', v: 'Value'}, {t: 's', v: 'Flag'}, {t: 's', v: 'Error'}],
  [{t: 's', v: 'caf\u00e9'}, {t: 'n', v: 2.5}, {t: 'b', v: true}, {t: 'e', v: 0x07}],
  [{t: 's', v: 'Gr\u00f6\u00dfe \u00c4rger'}, {t: 'n', v: -1234567.125}, {t: 'b', v: false}, {t: 'e', v: 0x2A}],
  [{t: 's', v: 'plain'}, {t: 'n', v: 1e20}, null, {t: 'e', v: 0x0F}],
  [null, {t: 'n', v: 0.000012345}, {t: 'n', v: 42}, {t: 'e', v: 0x17}],
  [{t: 's', v: '12.5'}, {t: 'n', v: 44927}, {t: 'n', v: 1 / 3}, {t: 'e', v: 0x24}],
];
const second = [
  [{t: 's', v: 'x'}, {t: 'n', v: 1}],
  [{t: 's', v: 'y'}, {t: 'n', v: 65536}],
];

// Rows with cells from row 2 on, an empty row among them, and a last row
// whose only cell is in the fourth column: the BIFF2 writer gives no
// DIMENSIONS record, so the rows come from the cells.
const sparse = [
  [], [],
  [{t: 's', v: 'first'}, {t: 'n', v: 1}],
  [],
  [{t: 'n', v: -7.25}, null, {t: 'b', v: true}],
  [null, {t: 's', v: 'mid'}],
  [], [], [],
  [null, null, null, {t: 's', v: 'last'}],
];
{
  const wb = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(wb, sheet(sparse), 'Sparse');
  XLSX.writeFile(wb, `${out}/sheetjs_sparse2.xls`, {bookType: 'biff2'});
}

for (const kind of ['biff2', 'biff5', 'biff8']) {
  const wb = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(wb, sheet(values), 'Values');
  if (kind !== 'biff2') XLSX.utils.book_append_sheet(wb, sheet(second), 'Second');
  XLSX.writeFile(wb, `${out}/sheetjs_${kind}.xls`, {bookType: kind});
}
