// Renders SVG files with resvg (the npm package @resvg/resvg-js) for the agreement benchmark.
//
//   node resvgrender.js PREFIX ZOOM OUTDIR FILE...
//
// PREFIX is the folder npm installed @resvg/resvg-js into (npm install --prefix PREFIX ...).
// Each FILE is written to OUTDIR as its base name with .png; a file resvg cannot draw is
// named on standard error and skipped. Exits 3 when the package is not installed.
//
// Strokes get round joins and caps, as a round pen draws them: resvg-js takes no user style
// sheet, so the rule is put in the document as its first child.
//
// A family the system lacks falls back, as fontconfig (rsvg-convert's and the reader's) falls
// back, to the system's default sans-serif font; resvg would take its first font otherwise.
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');

const [prefix, zoom, outDir, ...files] = process.argv.slice(2);
let Resvg;
try {
  ({ Resvg } = require(require.resolve('@resvg/resvg-js', { paths: [prefix] })));
} catch (error) {
  process.stderr.write(`@resvg/resvg-js is not installed in ${prefix}\n`);
  process.exit(3);
}

const roundPen =
  '<style>* { stroke-linejoin: round !important; stroke-linecap: round !important; }</style>';

// The document's bytes with the round pen's rule just after the root's start tag; the bytes are
// kept as they are, for resvg to decode by the document's own encoding.
function withRoundPen(bytes) {
  const text = bytes.toString('latin1'); // one character a byte: indices are byte offsets
  const root = /<svg[\s>][^>]*>/.exec(text);
  if (!root || root[0].endsWith('/>')) return bytes;
  const at = root.index + root[0].length;
  return Buffer.concat([bytes.subarray(0, at), Buffer.from(roundPen), bytes.subarray(at)]);
}

// The family fontconfig gives for `pattern`, or undefined without fontconfig.
function fontconfigFamily(pattern) {
  try {
    return execFileSync('fc-match', ['-f', '%{family[0]}', pattern], { encoding: 'utf8' });
  } catch (error) {
    return undefined;
  }
}
const fallbackFamily = fontconfigFamily('sans-serif');

for (const file of files) {
  const name = path.basename(file, '.svg');
  try {
    const svg = withRoundPen(fs.readFileSync(file));
    const resvg = new Resvg(svg, {
      fitTo: { mode: 'zoom', value: Number(zoom) },
      languages: ['en'],
      font: { loadSystemFonts: true, defaultFontFamily: fallbackFamily },
      logLevel: 'off',
    });
    fs.writeFileSync(path.join(outDir, name + '.png'), resvg.render().asPng());
  } catch (error) {
    process.stderr.write(`${name}: ${error.message}\n`);
  }
}
