# GDAL anchor for the dose shapefiles: the same GeoJSON in, the same archive out (one
# single-field shapefile per dose field, DEFLATE zip), written by ogr2ogr's own library call
# (gdal.VectorTranslate) in one process. The GeoJSON is opened once and the clock runs from
# opening it to the closed zip, so neither the tool's start-up nor Python's import is counted.
# Usage: /usr/bin/python3 gdal_shapefiles.py <zones.geojson> <field names JSON> <out dir> <runs>
# Prints the median in milliseconds as JSON.
import json
import os
import shutil
import statistics
import sys
import time

from osgeo import gdal

gdal.UseExceptions()
gdal.PushErrorHandler("CPLQuietErrorHandler")  # field names are laundered to 10 characters


def write_archive(source_path, fields, out_path):
    source = gdal.OpenEx(source_path, gdal.OF_VECTOR)
    layer_name = source.GetLayer(0).GetName()
    target = gdal.GetDriverByName("ESRI Shapefile").Create(out_path, 0, 0, 0, gdal.GDT_Unknown)
    for index, field in enumerate(fields):
        gdal.VectorTranslate(
            target,
            source,
            SQLStatement=f'SELECT CAST("{field}" AS numeric(19,6)) AS dose FROM "{layer_name}"',
            layerName=f"bench_campo_{index}",
        )
    target = None  # closing writes the zip
    source = None


def main():
    source_path, fields_json, out_dir, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    fields = json.loads(fields_json)
    times = []
    for run in range(runs):
        out_path = os.path.join(out_dir, f"run{run}.shp.zip")
        start = time.perf_counter()
        write_archive(source_path, fields, out_path)
        times.append((time.perf_counter() - start) * 1000)
        os.remove(out_path)
    print(json.dumps({"medianMs": statistics.median(times)}))


main()
