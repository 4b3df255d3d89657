// Runs bench/export_bench and the anchors on the same inputs and prints the ratios (medians of
// several runs on each side). Usage: node bench/anchors/export/run.mjs <path to export_bench>
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import JSZip from "jszip";
import { jsPDF } from "jspdf";
import { autoTable } from "jspdf-autotable";

const benchBinary = process.argv[2] ?? "build/bench/export_bench";
const dir = mkdtempSync(path.join(os.tmpdir(), "terralux-export-bench-"));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
async function timeMs(fn, runs = 7) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const start = process.hrtime.bigint();
    await fn();
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  return median(times);
}

// Our side runs right before the anchors it is compared with, so a change in the machine's
// speed during the run touches both sides of a ratio alike.
const oursMs = {};
function runOurs(filter) {
  const report = JSON.parse(
    execFileSync(benchBinary, ["--benchmark_format=json", "--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true",
      `--benchmark_filter=${filter}`], {
      env: { ...process.env, TERRALUX_BENCH_INPUTS: dir },
      encoding: "utf8",
      maxBuffer: 1 << 26,
    }),
  );
  for (const b of report.benchmarks) {
    if (b.name.endsWith("_median")) oursMs[b.name.split("/")[0]] = b.real_time;
  }
}
const ours = (name) => oursMs[name];

// The KMZ benchmark also writes the inputs every anchor reads.
runOurs("^BM_KmzDoses3000x15/");
// KMZ: JSZip and Node's zlib over the very KML our writer produced.
const kml = readFileSync(path.join(dir, "doc.kml"));
const jszipMs = await timeMs(async () => {
  const zip = new JSZip();
  zip.file("doc.kml", kml);
  await zip.generateAsync({ type: "uint8array", compression: "DEFLATE", compressionOptions: { level: 6 } });
});
const zlibMs = await timeMs(() => zlib.deflateRawSync(kml, { level: 6 }));

// Shapefiles, like for like: GDAL writes the same archive (one single-field shapefile per dose
// field, DEFLATE zip) from the same GeoJSON, in one process, through ogr2ogr's library call;
// ours is timed from the same zones as JSON text (BM_ShapefilesDoses3000x15FromJson).
runOurs("^BM_ShapefilesDoses3000x15");
const zonas = JSON.parse(readFileSync(path.join(dir, "zonas.json"), "utf8"));
const geojson = path.join(dir, "zonas.geojson");
writeFileSync(geojson, JSON.stringify({
  type: "FeatureCollection",
  features: zonas.map((z) => ({ type: "Feature", properties: z.propriedades, geometry: z.geometry })),
}));
const campos = Object.keys(zonas[0].propriedades);
const gdalMs = JSON.parse(execFileSync(process.env.TERRALUX_GDAL_PYTHON ?? "/usr/bin/python3",
  [path.join(path.dirname(new URL(import.meta.url).pathname), "gdal_shapefiles.py"), geojson, JSON.stringify(campos), dir, "5"],
  { encoding: "utf8" })).medianMs;

// The earlier anchor, kept for comparison only: the ogr2ogr command writing ONE shapefile with
// all 15 columns, unzipped, its ~0.15 s start-up included.
const ogrMs = await timeMs(() => {
  rmSync(path.join(dir, "shp"), { recursive: true, force: true });
  execFileSync("ogr2ogr", ["-f", "ESRI Shapefile", path.join(dir, "shp"), geojson], { stdio: "ignore" });
}, 5);
const vazio = path.join(dir, "vazio.geojson");
writeFileSync(vazio, JSON.stringify({ type: "FeatureCollection", features: [] }));
const ogrStartMs = await timeMs(() => {
  rmSync(path.join(dir, "shp0"), { recursive: true, force: true });
  execFileSync("ogr2ogr", ["-f", "ESRI Shapefile", path.join(dir, "shp0"), vazio], { stdio: "ignore" });
}, 5);

// PDF: jsPDF + AutoTable doing the recommendation layout for the same 200 zones.
runOurs("^BM_RelatorioPdf200Zonas/");
const entrada = JSON.parse(readFileSync(path.join(dir, "relatorio.json"), "utf8"));
const pdfMs = await timeMs(() => {
  const doc = new jsPDF({ unit: "mm", format: "a4" });
  doc.setFont("helvetica", "bold").setFontSize(18).setTextColor(22, 163, 74).text("Terralux", 14, 16);
  doc.setFontSize(12).setTextColor(30, 30, 30).text("Recomendação de adubação", 14, 23);
  doc.setFont("helvetica", "normal").setFontSize(9).text(entrada.org, 196, 16, { align: "right" });
  doc.setDrawColor(220, 220, 220).line(14, 30, 196, 30);
  let y = 37 + 26 + 76;
  const h = 14 + 5 * entrada.camposDose.length;
  entrada.zonas.forEach((z, i) => {
    if (i % 2 === 0 && y + h > 281) { doc.addPage(); y = 16; }
    const x = i % 2 === 0 ? 14 : 109;
    doc.setDrawColor(225, 225, 225).setLineWidth(0.3).rect(x, y, 87, h);
    doc.setFillColor(22, 163, 74).rect(x, y, 87, 7, "F");
    doc.setTextColor(255, 255, 255).setFont("helvetica", "bold").setFontSize(8.5).text(z.nome, x + 3, y + 4.8);
    entrada.camposDose.forEach((c, k) => {
      doc.setFont("helvetica", "normal").setFontSize(8).setTextColor(90, 90, 90).text(c.replace(/\s*\([^()]*\)$/, ""), x + 3, y + 11 + 5 * k);
      doc.setFont("helvetica", "bold").setTextColor(20, 20, 20).text(`${z.propriedades[c]} kg/ha`, x + 84, y + 11 + 5 * k, { align: "right" });
    });
    if (i % 2 === 1 || i === entrada.zonas.length - 1) y += h + 8;
  });
  autoTable(doc, {
    startY: y, head: [["Zona", "pH", "V%", "P", "K", "Ca", "Mg", "m%"]],
    body: entrada.analiseSolo.map((r) => [r.zona, r.ph, r.v, r.p, r.k, "—", "—", "—"]),
    styles: { fontSize: 8, cellPadding: 1.5 }, headStyles: { fillColor: [22, 163, 74] }, margin: { left: 14, right: 14 },
  });
  autoTable(doc, {
    startY: doc.lastAutoTable.finalY + 10, head: [["Total no talhão", "Quantidade"]],
    body: entrada.camposDose.map((c) => [c, "1.000 kg"]), tableWidth: 110,
    styles: { fontSize: 8, cellPadding: 1.5 }, headStyles: { fillColor: [22, 163, 74] }, margin: { left: 14, right: 14 },
  });
  doc.output("arraybuffer");
});

// Goals are ratios anchor / ours; "within 10 % of raw zlib" is ours ≤ 1.1 × zlib.
const rows = [
  ["dose KMZ 3000×15 vs JSZip level 6", jszipMs, ours("BM_KmzDoses3000x15"), 3],
  ["dose KMZ 3000×15 vs Node zlib level 6 (deflate only)", zlibMs, ours("BM_KmzDoses3000x15"), 1 / 1.1],
  ["dose shapefiles 3000×15 from JSON text vs GDAL, same archive in process", gdalMs, ours("BM_ShapefilesDoses3000x15FromJson"), 5],
  ["dose shapefiles 3000×15 vs ogr2ogr command, one 15-column file (earlier anchor, not like for like)", ogrMs, ours("BM_ShapefilesDoses3000x15"), null],
  ["recommendation PDF 200 zones vs jsPDF+AutoTable", pdfMs, ours("BM_RelatorioPdf200Zonas"), 5],
];
for (const [name, anchor, mine, goal] of rows) {
  const ratio = anchor / mine;
  console.log(`${name}: anchor ${anchor.toFixed(1)} ms, ours ${mine.toFixed(1)} ms, ratio ${ratio.toFixed(2)}×` +
    (goal ? ` (goal ≥ ${goal.toFixed(2)}×: ${ratio >= goal ? "met" : "NOT met"})` : ""));
}
console.log(`ogr2ogr command on an empty collection (its start-up): ${ogrStartMs.toFixed(1)} ms`);
rmSync(dir, { recursive: true, force: true });
