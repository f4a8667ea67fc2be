#!/usr/bin/env python3
"""Installs two translations straight into a library database the program has already created:
RV1909 from its Zefania file, and the Gospel of John of the Open English Bible from its OSIS file.
Usage: seed_bibles.py <orlenta.db> <folder with rv1909.zefania.zip and eng-us-oeb.osis.xml>"""
import re
import sqlite3
import sys
import time
import xml.etree.ElementTree as ET
import zipfile
from pathlib import Path


def plain(text):
    return re.sub(r"\s+", " ", text).strip()


def zefania_books(path):
    with zipfile.ZipFile(path) as archive:
        root = ET.fromstring(archive.read(archive.namelist()[0]))
    for book in root.iter("BIBLEBOOK"):
        number = int(book.get("bnumber"))
        verses = []
        for chapter in book.iter("CHAPTER"):
            for verse in chapter.iter("VERS"):
                verses.append((int(chapter.get("cnumber")), int(verse.get("vnumber")), plain("".join(verse.itertext()))))
        yield number, book.get("bname"), book.get("bsname") or book.get("bname")[:3], verses


def osis_john(path):
    text = Path(path).read_text(encoding="utf-8")
    pattern = re.compile(r'<verse sID="John\.(\d+)\.(\d+)"[^>]*/>(.*?)<verse eID="John\.\1\.\2"\s*/>', re.S)
    verses = [(int(c), int(v), plain(re.sub(r"<[^>]+>", "", body))) for c, v, body in pattern.findall(text)]
    yield 43, "John", "Jn", verses


def install(conn, code, name, language, source_format, books):
    cursor = conn.execute(
        "INSERT INTO bible_translations (code, name, language, copyright, source_format, installed_at) VALUES (?, ?, ?, NULL, ?, ?)",
        (code, name, language, source_format, int(time.time())),
    )
    translation = cursor.lastrowid
    for number, book_name, abbrev, verses in books:
        conn.execute(
            "INSERT INTO bible_books (translation_id, book, name, abbrev, testament) VALUES (?, ?, ?, ?, ?)",
            (translation, number, book_name, abbrev, "OT" if number <= 39 else "NT"),
        )
        conn.executemany(
            "INSERT INTO bible_verses (translation_id, book, chapter, verse, text) VALUES (?, ?, ?, ?, ?)",
            [(translation, number, c, v, t) for c, v, t in verses if t],
        )


def main(db_path, folder):
    folder = Path(folder)
    conn = sqlite3.connect(db_path)
    with conn:
        install(conn, "RV1909", "Reina-Valera 1909", "es", "zefania", zefania_books(folder / "rv1909.zefania.zip"))
        install(conn, "OEB", "Open English Bible", "en", "osis", osis_john(folder / "eng-us-oeb.osis.xml"))
    conn.close()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
