#!/usr/bin/env bash
# Remakes the workbooks here (but listino-gnumeric.xlsx, see LEGGIMI.txt) as the programs write
# them: crea.py writes the sheets as flat ODF, which LibreOffice saves as .xlsx and .xls and
# Gnumeric then saves from LibreOffice's .xlsx as its own .xlsx and .xls (BIFF8), and the
# workbooks of XlsxWriter and openpyxl. Needs soffice (libreoffice-calc-nogui), ssconvert
# (gnumeric), python3-xlsxwriter and python3-openpyxl; the tests only read the files.
set -euo pipefail
cd "$(dirname "$0")"
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
/usr/bin/python3 crea.py "$t"
mv "$t"/*.xlsx .
for f in date date1904 errore; do
    soffice --headless --convert-to xlsx --outdir "$t" "$t/$f.fods" >/dev/null 2>&1
    soffice --headless --convert-to xls --outdir "$t" "$t/$f.fods" >/dev/null 2>&1
    cp "$t/$f.xlsx" "$f-libreoffice.xlsx"
    cp "$t/$f.xls" "$f-libreoffice.xls"
    ssconvert "$t/$f.xlsx" "$f-gnumeric.xlsx" 2>/dev/null
    ssconvert -T Gnumeric_Excel:excel_biff8 "$t/$f.xlsx" "$f-gnumeric.xls" 2>/dev/null
done
