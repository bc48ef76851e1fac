#!/usr/bin/env python3
"""The VEN119 price tables report drawn with ReportLab: the peer of the
report benchmark.

Runs the report's query on the same SQLite files (the six schema files
attached under their names, the same joins, the same stock sums the server
routine makes, the same order), then draws the rows on landscape A4 with the
report's geometry: the header with logo, title, code box, company, group
boxes and column titles; one line a row with its vertical rules; a footer
with user, print date and page number; Liberation Sans embedded.

    price_report_reportlab.py FOLDER OUT.pdf COMPANY WAREHOUSE T1,T2,...,T7

Prints one line: seconds query_seconds pages checksum (the checksum is the
one the engine's side prints, so the parent can tell both drew the same
rows).
"""

import datetime
import io
import os
import sqlite3
import sys
import time

from reportlab.lib.units import mm
from reportlab.lib.utils import ImageReader
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

SCHEMAS = ["VORNA", "VORNA_FIS", "VORNA_VEN", "VORNA_MAT", "VORNA_PCP", "VORNA_RH"]
FONTS = "/usr/share/fonts/truetype/liberation"

# Page and bands, in millimetres (as the report is laid out).
PAPER_W, PAPER_H = 297.1, 210.1
M_TOP, M_BOTTOM, M_LEFT = 6.35, 8.89, 6.35
WIDTH = PAPER_W - 2 * M_LEFT
HEADER_H, DETAIL_H, FOOTER_H = 40.5, 4.0, 4.2
RULE = 0.75  # points
PRICE_BOX = [164.3, 181.3, 198.5, 215.7, 232.9, 250.1, 267.3]
PRICE_LEFT = [167.5, 184.2, 201.3, 218.5, 236.0, 253.7, 270.7]
DETAIL_RULES = [116.9, 132.8, 151.4, 164.3, 181.2, 198.4, 215.6, 232.8, 250.0, 267.2, 164.3 + 120.4]
ASCENT = 0.905  # Liberation Sans, of the em


def statement():
    """The report's query in SQLite's own dialect."""
    # Written as the engine's statement is: each table's items reached
    # through the index on table and product, each column's table number
    # worked out once (the table's when one of its items is of a catalogued
    # product).
    tables = []
    for n in range(1, 8):
        tables.append(
            f"LEFT OUTER JOIN VORNA_VEN.ITEM_PRECO T{n}"
            f"  ON T{n}.SEQUENCIAL_PRODUTO = PR.SEQUENCIAL_PRODUTO"
            f" AND T{n}.SEQUENCIAL_TABELA_PRECO IN (SELECT T.SEQUENCIAL_TABELA_PRECO FROM VORNA_VEN.TABELA_PRECO T"
            f"      WHERE T.NUMERO_TABELA = :t{n} AND T.CODIGO_EMPRESA = :empresa)")
    columns = ",".join(
        f"(SELECT MAX(T.NUMERO_TABELA) FROM VORNA_VEN.TABELA_PRECO T"
        f"  WHERE T.NUMERO_TABELA = :t{n} AND T.CODIGO_EMPRESA = :empresa"
        f"    AND EXISTS (SELECT 1 FROM VORNA_VEN.ITEM_PRECO IT"
        f"                  JOIN VORNA_VEN.PRODUTO PRD ON PRD.SEQUENCIAL_PRODUTO = IT.SEQUENCIAL_PRODUTO"
        f"                 WHERE IT.SEQUENCIAL_TABELA_PRECO = T.SEQUENCIAL_TABELA_PRECO)) NUMERO_TABELA_{n:02d},"
        f" T{n}.PRECO PRECO_TABELA_{n:02d}"
        for n in range(1, 8))
    kept = " OR ".join(f"T{n}.SEQUENCIAL_PRODUTO IS NOT NULL" for n in range(1, 8))

    def stock(balance, lots):
        return (f"CASE WHEN P.FORMA_ESTOQUE_COMERCIAL = 'S' THEN"
                f" (SELECT ROUND(COALESCE(SUM(CASE WHEN MV.TIPO_MOVIMENTO = 'E' THEN MV.{balance}"
                f" ELSE -MV.{balance} END), 0), 3)"
                f"    FROM VORNA_MAT.MOVIMENTO_ESTOQUE MV WHERE MV.CODIGO_EMPRESA = :empresa"
                f"     AND (:almoxarifado = 0 OR MV.CODIGO_ALMOXARIFADO = :almoxarifado)"
                f"     AND MV.CODIGO_MATERIAL = PR.CODIGO_MATERIAL AND MV.DATA_MOVIMENTO <= DATE('now', 'localtime'))"
                f" WHEN P.FORMA_ESTOQUE_COMERCIAL IN ('F', 'C') THEN"
                f" (SELECT {lots} FROM VORNA_PCP.LOTE_ENTRADA L"
                f"   WHERE L.SEQUENCIAL_PRODUTO = PR.SEQUENCIAL_PRODUTO AND L.CODIGO_EMPRESA = :empresa"
                f"     AND L.CANCELADO = 0 AND L.EXPEDIDO = 0"
                f"     AND (L.CODIGO_ALMOXARIFADO = :almoxarifado OR :almoxarifado = 0))"
                f" ELSE 0 END")

    # One DISTINCT select with the stock beside the other columns, as ours.
    return (f"SELECT DISTINCT PR.CODIGO_PRODUTO, PR.DESCRICAO DESCRICAO_PRODUTO, {columns},"
            f"   M.DESCRICAO DESCRICAO_MARCA, PR.CODIGO_UNIDADE_MEDIDA, P.FORMA_ESTOQUE_COMERCIAL,"
            f"   PR.CODIGO_MATERIAL, PR.SEQUENCIAL_PRODUTO, :empresa || ' - ' || EMP.RAZAO_SOCIAL P_EMPRESA,"
            f"   {stock('PESO', 'COALESCE(SUM(L.PESO), 0)')} ESTOQUE_PESO,"
            f"   {stock('QUANTIDADE', 'COUNT(*)')} ESTOQUE_VOLUME, 'DEMO' P_USUARIO"
            f"  FROM VORNA_VEN.PRODUTO PR"
            f"  LEFT OUTER JOIN VORNA_MAT.MARCA M ON M.CODIGO_MARCA = PR.CODIGO_MARCA"
            f"  JOIN VORNA_VEN.PARAMETROS P ON P.CODIGO_EMPRESA = :empresa"
            f"  JOIN VORNA_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = :empresa"
            f"  {' '.join(tables)}"
            f" WHERE ({kept})"
            f" ORDER BY DESCRICAO_PRODUTO")


SEPARATORS = str.maketrans(",.", ".,")


def number(value, decimals):
    """A number with a decimal comma and points between thousands."""
    return f"{value:,.{decimals}f}".translate(SEPARATORS)


def checksum(rows):
    """The same sums the engine's side makes: row order, prices and stock."""
    order = prices = stock = 0
    for i, r in enumerate(rows):
        order = (order + (i + 1) * int(r["CODIGO_PRODUTO"])) & 0xFFFFFFFFFFFFFFFF
        for n in range(1, 8):
            p = r[f"PRECO_TABELA_{n:02d}"]
            if p is not None:
                prices += round(p * 10000)
        stock += round(r["ESTOQUE_PESO"] * 1000) + round(r["ESTOQUE_VOLUME"] * 1000)
    return f"{len(rows)}:{order}:{prices}:{stock}"


class Page:
    """Coordinates of the layout (mm from the left margin and from a band's
    top) turned into the canvas' points from the paper's bottom-left."""

    def __init__(self, c):
        self.c = c
        self.size = None
        self.font = None

    def set_font(self, name, size):
        if (name, size) != (self.font, self.size):
            self.c.setFont(name, size)
            self.font, self.size = name, size

    @staticmethod
    def x(left):
        return (M_LEFT + left) * mm

    @staticmethod
    def y(top):
        return (PAPER_H - top) * mm

    def baseline(self, top):
        return self.y(top) - ASCENT * self.size

    def text(self, s, left, top, width=0, align="left"):
        if s is None or s == "":
            return
        if align == "right":
            self.c.drawRightString(self.x(left + width), self.baseline(top), s)
        elif align == "centre":
            self.c.drawCentredString(self.x(left + width / 2), self.baseline(top), s)
        else:
            self.c.drawString(self.x(left), self.baseline(top), s)

    def rule(self, top):
        self.c.line(self.x(0), self.y(top), self.x(WIDTH), self.y(top))

    def box(self, left, top, width, height, fill=None, stroke=True):
        if fill:
            self.c.setFillColor(fill)
        self.c.rect(self.x(left), self.y(top + height), width * mm, height * mm,
                    stroke=1 if stroke else 0, fill=1 if fill else 0)
        if fill:
            self.c.setFillColorRGB(0, 0, 0)


def header(p, top, first, logo):
    if logo is not None:
        p.c.drawImage(logo, p.x(1.1), p.y(top + 16.1), 47.9 * mm, 16.1 * mm,
                      preserveAspectRatio=True, anchor="c")
    p.set_font("LiberationSans-Bold", 16)
    p.text("Relatório Múltiplas Tabelas Preço", 190.2, top + 9.8, 88.6, "right")
    p.rule(top + 17.5)
    p.box(268.0, top + 24.6, 15.9, 6.4, fill="#EEEEEE", stroke=False)
    p.set_font("LiberationSans-Bold", 10)
    p.text("VEN119", 268.0, top + 25.7, 15.4, "right")
    p.set_font("LiberationSans", 8)
    p.text("Empresa:", 1.3, top + 22.8, 15.9, "right")
    p.set_font("LiberationSans-Italic", 8)
    p.text(first["P_EMPRESA"], 17.7, top + 22.8)
    p.rule(top + 31.2)
    p.box(116.9, top + 31.2, 47.6, 5.0)
    p.box(164.3, top + 31.2, 120.4, 5.0)
    p.set_font("LiberationSans-Bold", 8)
    p.text("Estoque", 116.9, top + 31.9, 47.6, "centre")
    p.text("Tabela Preço", 164.3, top + 31.9, 120.4, "centre")
    box_top, box_h = top + 36.2, HEADER_H - 36.2
    p.box(117.0, box_top, 16.1, box_h)
    p.box(132.8, box_top, 18.8, box_h)
    p.box(151.3, box_top, 13.2, box_h)
    p.text("Código", 3.4, top + 36.5, 1.3 + 12.4 - 3.4, "right")
    p.text("Produto", 17.7, top + 36.5)
    p.text("Marca", 86.5, top + 36.5)
    p.text("Volumes", 118.5, top + 36.5, 119.6 + 12.2 - 118.5, "right")
    p.text("Qtde.", 141.8, top + 36.5, 134.7 + 14.8 - 141.8, "right")
    p.text("Und.", 155.3, top + 36.5)
    for n in range(7):
        p.box(PRICE_BOX[n], box_top, 17.5, box_h)
        number_ = first[f"NUMERO_TABELA_{n + 1:02d}"]
        left = PRICE_BOX[n] + 1.0
        p.text("" if number_ is None else str(int(number_)), left, top + 36.5,
               PRICE_LEFT[n] + 12.2 - left, "right")
    p.rule(top + HEADER_H)


def footer(p, page_no, user, printed):
    top = PAPER_H - M_BOTTOM - FOOTER_H
    p.rule(top)
    p.set_font("LiberationSans", 8)
    p.text("TAVRELIN Software", 0, top + 0.6)
    p.text("Usuário:", 119.1, top + 0.6)
    p.text(user, 131.0, top + 0.6)
    p.text("Emissão", 227.8, top + 0.6)
    p.text(printed, 239.6, top + 0.6)
    p.text("Pagina", 268.3, top + 0.6)
    p.text(str(page_no), 277.9, top + 0.6, WIDTH - 277.9, "right")


def detail(p, r, top):
    p.set_font("LiberationSans", 8)
    t = top + 0.3
    p.text(str(r["CODIGO_PRODUTO"]), 1.3, t, 12.4, "right")
    p.text(r["DESCRICAO_PRODUTO"], 17.7, t)
    p.text(r["DESCRICAO_MARCA"], 86.5, t)
    p.text(number(r["ESTOQUE_VOLUME"], 0), 119.6, t, 12.2, "right")
    p.text(number(r["ESTOQUE_PESO"], 3), 134.7, t, 14.8, "right")
    p.text(r["CODIGO_UNIDADE_MEDIDA"], 152.7, t, 10.1, "centre")
    for n in range(7):
        price = r[f"PRECO_TABELA_{n + 1:02d}"]
        if price is not None:
            p.text(number(price, 4), PRICE_LEFT[n], t, 12.2, "right")
    y0, y1 = p.y(top), p.y(top + DETAIL_H)
    p.c.lines([(p.x(x), y0, p.x(x), y1) for x in DETAIL_RULES])


def main():
    folder, out, company, warehouse, tables = sys.argv[1:6]
    tables = tables.split(",")
    for name, file in (("LiberationSans", "LiberationSans-Regular.ttf"),
                       ("LiberationSans-Bold", "LiberationSans-Bold.ttf"),
                       ("LiberationSans-Italic", "LiberationSans-Italic.ttf")):
        pdfmetrics.registerFont(TTFont(name, os.path.join(FONTS, file)))

    start = time.perf_counter()
    db = sqlite3.connect(":memory:")
    for schema in SCHEMAS:
        db.execute(f"ATTACH DATABASE ? AS {schema}", (os.path.join(folder, schema + ".db"),))
    db.row_factory = sqlite3.Row
    params = {"empresa": int(company), "almoxarifado": int(warehouse)}
    params.update({f"t{n + 1}": (t if t else None) for n, t in enumerate(tables)})
    rows = db.execute(statement(), params).fetchall()
    blob = db.execute("SELECT LOGOTIPO FROM VORNA_FIS.EMPRESA WHERE CODIGO_EMPRESA = ?",
                      (int(company),)).fetchone()[0]
    queried = time.perf_counter()
    logo = ImageReader(io.BytesIO(blob)) if blob else None

    now = datetime.datetime.now()
    printed = now.strftime("%d/%m/%Y ") + f"{now.hour}:{now.minute:02d}"
    c = canvas.Canvas(out, pagesize=(PAPER_W * mm, PAPER_H * mm), pageCompression=1,
                      initialFontName="LiberationSans", initialFontSize=8)
    c.setTitle("Report")
    c.setLineWidth(RULE)
    p = Page(c)
    first = rows[0] if rows else {f"NUMERO_TABELA_{n:02d}": None for n in range(1, 8)} | {"P_EMPRESA": ""}
    user = rows[0]["P_USUARIO"] if rows else ""
    bottom = PAPER_H - M_BOTTOM - FOOTER_H
    page_no = 1

    def start_page():
        p.size = p.font = None
        c.setLineWidth(RULE)
        header(p, M_TOP, first, logo)
        return M_TOP + HEADER_H

    y = start_page()
    for r in rows:
        if y + DETAIL_H > bottom + 1e-6:
            footer(p, page_no, user, printed)
            c.showPage()
            page_no += 1
            y = start_page()
        detail(p, r, y)
        y += DETAIL_H
    if y + 0.5 > bottom + 1e-6:
        footer(p, page_no, user, printed)
        c.showPage()
        page_no += 1
        y = start_page()
    p.rule(y)
    footer(p, page_no, user, printed)
    c.showPage()
    c.save()
    done = time.perf_counter()
    print(f"{done - start:.6f} {queried - start:.6f} {page_no} {checksum(rows)}")


if __name__ == "__main__":
    main()
