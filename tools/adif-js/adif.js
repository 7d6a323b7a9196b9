// An independent ADIF reader and writer for the logging tests (adif-parser-ts, pinned in
// package.json).
//   node adif.js parse FILE            reads FILE as this program writes it, UTF-8 with every
//                                      length counting bytes (the parser counts the characters of
//                                      the bytes read one by one; each value is then decoded from
//                                      UTF-8), and prints {"header": {...}, "records": [...]} as JSON
//   node adif.js format JSON_FILE OUT  writes the ADI text of {"header", "records"} to OUT in
//                                      UTF-8, with the formatter's lengths (UTF-8 bytes)
'use strict';
const fs = require('fs');
const path = require('path');
const { AdifParser, AdifFormatter } = require(path.join(__dirname, 'node_modules', 'adif-parser-ts'));

const [command, input, output] = process.argv.slice(2);
try {
  if (command === 'parse') {
    const text = fs.readFileSync(input, 'latin1');
    const utf8 = (v) => (typeof v === 'string' ? Buffer.from(v, 'latin1').toString('utf8') : v);
    const decoded = (o) => Object.fromEntries(Object.entries(o).map(([k, v]) => [k, utf8(v)]));
    const adif = AdifParser.parseAdi(text);
    if (adif.header) adif.header = decoded(adif.header);
    if (adif.records) adif.records = adif.records.map(decoded);
    process.stdout.write(JSON.stringify(adif));
  } else if (command === 'format') {
    const obj = JSON.parse(fs.readFileSync(input, 'utf8'));
    fs.writeFileSync(output, AdifFormatter.formatAdi(obj), 'utf8');
  } else {
    throw new Error('usage: adif.js parse FILE | format JSON_FILE OUT');
  }
} catch (e) {
  process.stderr.write(String(e && e.stack || e) + '\n');
  process.exit(1);
}
