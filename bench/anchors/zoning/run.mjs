// Runs bench/zoning_bench and the anchors on the same inputs and prints the ratios (medians,
// measured in one run). Usage: node bench/anchors/zoning/run.mjs <path to zoning_bench>
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { contours } from "d3-contour";
import { featureCollection, polygon } from "@turf/helpers";
import { intersect } from "@turf/intersect";
import { union } from "@turf/union";

const benchBinary = process.argv[2] ?? "build-zoning-bench/bench/zoning_bench";
const dir = mkdtempSync(path.join(os.tmpdir(), "terralux-zoning-bench-"));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
function timeMs(fn, runs = 5) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const start = process.hrtime.bigint();
    fn();
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  return median(times);
}

const report = JSON.parse(
  execFileSync(benchBinary, ["--benchmark_format=json", "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true"], {
    env: { ...process.env, TERRALUX_BENCH_INPUTS: dir },
    encoding: "utf8",
    maxBuffer: 1 << 26,
  }),
);
const ours = (name) => report.benchmarks.find((b) => b.name === `${name}_median`);
const oursMs = (name) => ours(name).real_time;
const read = (name) => JSON.parse(readFileSync(path.join(dir, name), "utf8"));
const rows = [];
const row = (what, anchorMs, oursValue, goal) =>
  rows.push({ what, anchor_ms: +anchorMs.toFixed(2), ours_ms: +oursValue.toFixed(3), ratio: +(anchorMs / oursValue).toFixed(1), goal });

// --- IDW: the plain loop of the zoning page, per-cell even-odd mask then every sample per cell.
const field = read("field.json");
const ring = field.coordinates[0];
let west = Infinity, south = Infinity, east = -Infinity, north = -Infinity;
for (const [x, y] of ring) {
  west = Math.min(west, x); east = Math.max(east, x); south = Math.min(south, y); north = Math.max(north, y);
}
const columns = 240, rowsCount = Math.max(1, Math.round((240 * (north - south)) / (east - west)));
const dx = (east - west) / columns, dy = (north - south) / rowsCount;
function inside(x, y) {
  let c = false;
  for (let i = 0, j = ring.length - 1; i < ring.length; j = i++) {
    const xi = ring[i][0], yi = ring[i][1], xj = ring[j][0], yj = ring[j][1];
    if (yi > y !== yj > y && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi) c = !c;
  }
  return c;
}
function mask() {
  const out = new Uint8Array(columns * rowsCount);
  for (let r = 0; r < rowsCount; r++) {
    for (let c = 0; c < columns; c++) out[r * columns + c] = inside(west + (c + 0.5) * dx, north - (r + 0.5) * dy) ? 1 : 0;
  }
  return out;
}
const fieldMask = mask();
function idw(samples, p = 2) {
  const out = new Array(columns * rowsCount).fill(null);
  for (let r = 0; r < rowsCount; r++) {
    const y = north - (r + 0.5) * dy;
    for (let c = 0; c < columns; c++) {
      if (!fieldMask[r * columns + c]) continue;
      const x = west + (c + 0.5) * dx;
      let num = 0, den = 0, exact = null;
      for (const s of samples) {
        const d2 = (s.lon - x) ** 2 + (s.lat - y) ** 2;
        if (d2 < 1e-16) { exact = s.valor; break; }
        const w = 1 / Math.pow(Math.sqrt(d2), p);
        num += w * s.valor;
        den += w;
      }
      out[r * columns + c] = exact ?? (den > 0 ? num / den : null);
    }
  }
  return out;
}
const maskMs = timeMs(mask);
row("field mask 240 (crossing scan vs per-cell test)", maskMs, oursMs("BM_FieldMask"), "ours <= 1 ms");
for (const count of [50, 200, 1000]) {
  const samples = read(`samples_${count}.json`);
  const idwMs = timeMs(() => idw(samples));
  const kernel = ours(`BM_IdwKernel/${count}`);
  row(`IDW kernel 240 x ${count} samples (${(kernel.pairs_per_s / 1e9).toFixed(2)} G pairs/s)`, idwMs, kernel.real_time, ">= 3x, >= 1.5 G pairs/s");
  row(`IDW end to end 240 x ${count} samples`, maskMs + idwMs, oursMs(`BM_Interpolar/${count}`), ">= 10x");
}

// --- gdal_grid on 960 x 960 with 1,000 samples, single thread, AVX allowed.
{
  const samples = read("samples_1000.json");
  writeFileSync(path.join(dir, "s.csv"), "x,y,v\n" + samples.map((s) => `${s.lon},${s.lat},${s.valor}`).join("\n"));
  writeFileSync(
    path.join(dir, "s.vrt"),
    `<OGRVRTDataSource><OGRVRTLayer name="s"><SrcDataSource>${path.join(dir, "s.csv")}</SrcDataSource>` +
      `<GeometryType>wkbPoint</GeometryType><GeometryField encoding="PointFromColumns" x="x" y="y" z="v"/></OGRVRTLayer></OGRVRTDataSource>`,
  );
  const gdalMs = timeMs(() => {
    execFileSync("gdal_grid", ["-q", "-a", "invdist:power=2.0:smoothing=0.0", "-ot", "Float64", "-of", "ENVI",
      "-txe", west, east, "-tye", south, north, "-outsize", 960, 960, "-l", "s", path.join(dir, "s.vrt"), path.join(dir, "g.bin")].map(String),
      { env: { ...process.env, GDAL_NUM_THREADS: "1", GDAL_USE_AVX: "YES" }, stdio: "ignore" });
  }, 3);
  const gdalPairs = (960 * 960 * 1000) / (gdalMs / 1e3);
  const ourPairs = ours("BM_IdwKernel960/1000").pairs_per_s;
  rows.push({ what: `IDW 960^2 x 1000 pairs/s vs gdal_grid (GDAL_NUM_THREADS=1, GDAL_USE_AVX=YES; whole process)`,
    anchor_ms: +gdalMs.toFixed(1), ours_ms: +ours("BM_IdwKernel960/1000").real_time.toFixed(1),
    ratio: +(ourPairs / gdalPairs).toFixed(2), goal: "report" });
}

// --- Contours: d3-contour over each of the 7 class masks, as the zoning page does.
for (const size of [240, 1000]) {
  const labels = read(`classes_${size}.json`);
  const d3Ms = timeMs(() => {
    for (let k = 1; k <= 7; k++) {
      const values = new Float64Array(size * size);
      for (let i = 0; i < values.length; i++) values[i] = labels[i] === k ? 1 : 0;
      contours().size([size, size]).thresholds([0.5])(values);
    }
  }, size > 500 ? 3 : 5);
  row(`contours ${size}^2, 7 classes`, d3Ms, oursMs(`BM_Contours/${size}`), ">= 30x");
}
row("raster zoning 240^2, 5 classes (ours only)", NaN, oursMs("BM_ZonearRaster/5"), "report");
row("raster zoning 240^2, 7 classes (ours only)", NaN, oursMs("BM_ZonearRaster/7"), "report");

// --- Grid: turf intersecting each square with the field after a bounding-box test.
{
  const large = read("large_field.json");
  const fieldFeature = polygon(large.geometry.coordinates);
  const fr = large.geometry.coordinates[0];
  let fw = Infinity, fs = Infinity, fe = -Infinity, fn = -Infinity;
  for (const [x, y] of fr) { fw = Math.min(fw, x); fe = Math.max(fe, x); fs = Math.min(fs, y); fn = Math.max(fn, y); }
  const side = Math.sqrt(large.haCelula * 10000);
  const sdy = side / 111320, sdx = side / (111320 * Math.cos((((fs + fn) / 2) * Math.PI) / 180));
  const squares = [];
  for (let x = fw; x < fe; x += sdx) {
    for (let y = fs; y < fn; y += sdy) squares.push(polygon([[[x, y], [x + sdx, y], [x + sdx, y + sdy], [x, y + sdy], [x, y]]]));
  }
  const clipMs = timeMs(() => {
    for (const sq of squares) {
      const [[x0, y0], , [x1, y1]] = sq.geometry.coordinates[0];
      if (x1 < fw || x0 > fe || y1 < fs || y0 > fn) continue;
      intersect(featureCollection([sq, fieldFeature]));
    }
  }, 3);
  row(`grid clip of ${squares.length} squares, 1000 ha field`, clipMs, oursMs("BM_GridClip"), ">= 100x");

  const block = [];
  for (let c = 0; c < 50; c++) {
    for (let r = 0; r < 40; r++) {
      const x = -47.9 + c * 0.0005, y = -15.8 + r * 0.0005;
      block.push(polygon([[[x, y], [x + 0.0005, y], [x + 0.0005, y + 0.0005], [x, y + 0.0005], [x, y]]]));
    }
  }
  row("union of 2000 adjacent squares", timeMs(() => union(featureCollection(block)), 3), oursMs("BM_CoverageUnion2000"), "report");
  row(`whole grid zoning, 1000 ha into ${ours("BM_ZonearGrade").cells} cells (ours only)`, NaN, oursMs("BM_ZonearGrade"), "< 1000 ms");
}

console.table(rows);
rmSync(dir, { recursive: true, force: true });
