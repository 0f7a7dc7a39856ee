#!/usr/bin/python3
# Writes the sources of the workbooks in this folder (see crea.sh): the sheet "PRODOTTI" in the
# generic layout (Des Qta BC Rep PV ACQ IVA CF For) as flat ODF for LibreOffice, in the 1900 and the
# 1904 date system, with a price that is an error; and the workbooks XlsxWriter and openpyxl write
# themselves (argv[1] is the folder to write into).
import datetime, os, sys

cartella = sys.argv[1]
testa = 'Des Qta BC Rep PV ACQ IVA CF For'.split()
# A description whose 50th letter is an emoji (two UTF-16 units): the cut at 50 keeps it whole.
biscotti = 'Biscotti con gocce di cioccolato fondente, extra '[:49] + '\U0001F36A' + ' 500 g'

def cella(v):
    if v is None:
        return '<table:table-cell/>'
    tipo, valore = v
    if tipo == 's':
        return '<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' % valore
    if tipo == 'n':
        return '<table:table-cell office:value-type="float" office:value="%s"/>' % valore
    if tipo in ('data', 'dataora'):
        return ('<table:table-cell table:style-name="ce_%s" office:value-type="date" office:date-value="%s"/>'
                % (tipo, valore))
    if tipo == 'ora':
        return '<table:table-cell table:style-name="ce_ora" office:value-type="time" office:time-value="%s"/>' % valore
    return '<table:table-cell table:formula="%s"/>' % valore

def fods(righe, sistema1904):
    x = ['''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:automatic-styles>
<number:date-style style:name="N_data"><number:day number:style="long"/><number:text>/</number:text><number:month number:style="long"/><number:text>/</number:text><number:year number:style="long"/></number:date-style>
<number:time-style style:name="N_ora"><number:hours number:style="long"/><number:text>:</number:text><number:minutes number:style="long"/></number:time-style>
<number:date-style style:name="N_dataora"><number:day number:style="long"/><number:text>/</number:text><number:month number:style="long"/><number:text>/</number:text><number:year number:style="long"/><number:text> </number:text><number:hours number:style="long"/><number:text>:</number:text><number:minutes number:style="long"/><number:text>:</number:text><number:seconds number:style="long"/></number:date-style>
<style:style style:name="ce_data" style:family="table-cell" style:data-style-name="N_data"/>
<style:style style:name="ce_ora" style:family="table-cell" style:data-style-name="N_ora"/>
<style:style style:name="ce_dataora" style:family="table-cell" style:data-style-name="N_dataora"/>
</office:automatic-styles>
<office:body><office:spreadsheet>''']
    if sistema1904:
        x.append('<table:calculation-settings><table:null-date table:date-value="1904-01-01"/></table:calculation-settings>')
    x.append('<table:table table:name="PRODOTTI">')
    for r in righe:
        x.append('<table:table-row>' + ''.join(cella(c) for c in r) + '</table:table-row>')
    x.append('</table:table></office:spreadsheet></office:body></office:document>')
    return '\n'.join(x)

def scrivi(nome, testo):
    with open(os.path.join(cartella, nome), 'w', encoding='utf-8') as f:
        f.write(testo)

# Dates, a time alone, a date and time, one that rounds to the next midnight, an empty row (5)
# before a price that is no number (row 6).
date = [[('s', t) for t in testa],
        [('s', 'Pane'), ('n', 1), ('s', '8001'), ('n', 1), ('n', 1.2), ('n', 0.8), ('n', 22),
         ('data', '2026-12-25'), ('ora', 'PT13H45M00S')],
        [('s', biscotti), ('n', 2), ('s', '8002'), ('n', 1), ('n', 2.5), ('n', 1.5), ('n', 10),
         ('dataora', '2026-12-25T13:45:00'), ('s', 'Dolciaria')],
        [('s', 'Sale'), ('n', 1), ('s', '8003'), ('n', 1), ('n', 0.9), ('n', 0.4), ('n', 4),
         ('dataora', '2026-12-31T23:59:59.6'), ('s', 'Rossi')],
        [None],
        [('s', 'Olio'), ('n', 1), ('s', '8004'), ('n', 1), ('s', '1,2,3'), ('n', 3), ('n', 22), ('s', 'OL-1'),
         ('s', 'Rossi')]]
errore = [[('s', t) for t in testa],
          [('s', 'Pane'), ('n', 1), ('s', '8001'), ('n', 1), ('n', 1.2), ('n', 0.8), ('n', 22), ('s', 'P1'),
           ('s', 'Rossi')],
          [('s', 'Latte'), ('n', 2), ('s', '8002'), ('n', 1), ('f', 'of:=1/0'), ('n', 0.5), ('n', 22), ('s', 'P2'),
           ('s', 'Rossi')]]
scrivi('date.fods', fods(date, False))
scrivi('date1904.fods', fods(date, True))
scrivi('errore.fods', fods(errore, False))

# XlsxWriter in the 1904 system, the same rows.
import xlsxwriter
wb = xlsxwriter.Workbook(os.path.join(cartella, 'date1904-xlsxwriter.xlsx'), {'date_1904': True})
ws = wb.add_worksheet('PRODOTTI')
formato = {k: wb.add_format({'num_format': f})
           for k, f in (('data', 'dd/mm/yyyy'), ('ora', 'hh:mm'), ('dataora', 'dd/mm/yyyy hh:mm:ss'))}
ws.write_row(0, 0, testa)
ws.write_row(1, 0, ['Pane', 1, '8001', 1, 1.2, 0.8, 22])
ws.write_datetime(1, 7, datetime.datetime(2026, 12, 25), formato['data'])
ws.write_datetime(1, 8, datetime.time(13, 45), formato['ora'])
ws.write_row(2, 0, [biscotti, 2, '8002', 1, 2.5, 1.5, 10])
ws.write_datetime(2, 7, datetime.datetime(2026, 12, 25, 13, 45), formato['dataora'])
ws.write(2, 8, 'Dolciaria')
ws.write_row(3, 0, ['Sale', 1, '8003', 1, 0.9, 0.4, 4])
ws.write_datetime(3, 7, datetime.datetime(2026, 12, 31, 23, 59, 59, 600000), formato['dataora'])
ws.write(3, 8, 'Rossi')
ws.write_row(5, 0, ['Olio', 1, '8004', 1, '1,2,3', 3, 22, 'OL-1', 'Rossi'])
wb.close()

# A price that is a formula written without its result: openpyxl leaves the value empty,
# XlsxWriter writes 0 and asks the spreadsheet program to calculate the workbook when it opens it.
import openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'PRODOTTI'
ws.append(testa)
ws.append(['Pane', 1, '8001', 1, 1.2, 0.8, 22, 'P1', 'Rossi'])
ws.append(['Latte', 2, '8002', 1, '=F3*1.5', 0.5, 22, 'P2', 'Rossi'])
wb.save(os.path.join(cartella, 'senza-risultato-openpyxl.xlsx'))
wb = xlsxwriter.Workbook(os.path.join(cartella, 'senza-risultato-xlsxwriter.xlsx'))
ws = wb.add_worksheet('PRODOTTI')
ws.write_row(0, 0, testa)
ws.write_row(1, 0, ['Pane', 1, '8001', 1, 1.2, 0.8, 22, 'P1', 'Rossi'])
ws.write_row(2, 0, ['Latte', 2, '8002', 1])
ws.write_formula(2, 4, '=F3*1.5')
ws.write_row(2, 5, [0.5, 22, 'P2', 'Rossi'])
wb.close()
