/*
 * Turns a spreadsheet file into numbered rows of text cells. ReadSheetRows checks the first two
 * bytes. A zip signature sends the file to ReadXlsx, which pulls the shared-string part and the
 * first-sheet part out with ReadPart, resolves shared-string indexes through SharedStrings and
 * places each cell by ColumnOf. Anything else is converted to UTF-8, cut into records by
 * SplitCsvRecords and into cells by SplitCsvLine. Both paths drop rows whose cells are all blank
 * after trimming, and each kept row carries its sheet row number or the line its record starts on.
 */
#include "frame/sheet_reader.h"

#include <unzip.h>

#include <QString>
#include <QXmlStreamReader>

#include <fstream>
#include <sstream>

#include "vekcommon/encode.h"
#include "vekcommon/util.h"
#include "vekcontrol/qt_text.h"

namespace CCustomerBLL {

namespace {

// 64u << 20 is 64 MiB; ReadPart refuses a larger part by its header size before allocating
// anything.
constexpr size_t kMaxPart = 64u << 20;  // a part of the workbook read into memory at most

// One file of the zip archive; false when it is absent or too large.
bool ReadPart(unzFile zip, const char* name, std::string& out) {
  out.clear();
  // Locating the part makes it the current file, which unzGetCurrentFileInfo and
  // unzOpenCurrentFile then act on.
  if (unzLocateFile(zip, name, 0) != UNZ_OK) return false;
  unz_file_info info{};
  if (unzGetCurrentFileInfo(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
      info.uncompressed_size > kMaxPart || unzOpenCurrentFile(zip) != UNZ_OK)
    return false;
  // The buffer is sized from the header's uncompressed size; a zero-size part skips the read and
  // still counts as fully read (0 == 0).
  out.resize(info.uncompressed_size);
  const int got = out.empty() ? 0 : unzReadCurrentFile(zip, out.data(), static_cast<unsigned>(out.size()));
  unzCloseCurrentFile(zip);
  // A short read returns false; the part is closed either way.
  return got == static_cast<int>(out.size());
}

// Each si element becomes one entry in document order, so a vector index is the number an "s" cell
// stores; the text of every t inside one si is joined, which covers rich-text runs. A missing part
// arrives as "" and gives an empty table.
std::vector<std::string> SharedStrings(const std::string& xml) {
  std::vector<std::string> strings;
  QXmlStreamReader r(QByteArray::fromStdString(xml));
  QString current;
  bool inSi = false;
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartElement() && r.name() == u"si") {
      inSi = true;
      current.clear();
    } else if (r.isStartElement() && r.name() == u"t" && inSi) {
      current += r.readElementText();
    } else if (r.isEndElement() && r.name() == u"si") {
      inSi = false;
      strings.push_back(FromQ(current));
    }
  }
  return strings;
}

constexpr int kMaxColumns = 16384;  // "XFD", the last column a workbook can have

// Column index of a cell reference ("C7" -> 2); -1 for a reference without a column or
// beyond the last column.
int ColumnOf(const QString& ref) {
  int col = 0;
  for (QChar c : ref) {
    const char16_t u = c.toUpper().unicode();
    // Reading stops at the first non-letter, so the row digits are ignored; a reference with no
    // leading letter leaves col at 0 and returns -1.
    if (u < 'A' || u > 'Z') break;
    // Base 26 without a zero digit: "C" gives 3, "AB" gives 1*26+2 = 28, and the final -1 makes
    // the index 0-based; checking after each letter keeps a long run of letters from overflowing
    // int.
    col = col * 26 + (u - 'A' + 1);
    if (col > kMaxColumns) return -1;
  }
  return col - 1;
}

// Only the first sheet is read, and the shared-string part is optional: without it every "s" cell
// reads as empty. A row element starts a fresh SheetRow, a c element sets the current type and
// column, and v or t text is appended to that column.
bool ReadXlsx(const std::string& path, std::vector<SheetRow>& rows, std::string& msg) {
  unzFile zip = unzOpen(path.c_str());
  if (!zip) {
    msg = "不是有效的Excel文件！";
    return false;
  }
  std::string sharedXml, sheetXml;
  ReadPart(zip, "xl/sharedStrings.xml", sharedXml);
  const bool haveSheet = ReadPart(zip, "xl/worksheets/sheet1.xml", sheetXml);
  unzClose(zip);
  if (!haveSheet) {
    msg = "不是有效的Excel文件！";
    return false;
  }
  const std::vector<std::string> shared = SharedStrings(sharedXml);
  QXmlStreamReader r(QByteArray::fromStdString(sheetXml));
  SheetRow row;
  QString type;
  int col = -1;
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartElement() && r.name() == u"row") {
      row = {static_cast<int>(r.attributes().value("r").toInt()), {}};
      // A missing or non-positive r numbers the row one past the last kept row, or 1 for the
      // first: after kept row 4 an unnumbered row becomes 5.
      if (row.first <= 0) row.first = rows.empty() ? 1 : rows.back().first + 1;
    } else if (r.isStartElement() && r.name() == u"c") {
      type = r.attributes().value("t").toString();
      const QString ref = r.attributes().value("r").toString();
      // Without an r attribute the cell takes the next free column; an unusable reference gives
      // -1, and the col >= 0 test below then skips its text.
      col = ref.isEmpty() ? static_cast<int>(row.second.size()) : ColumnOf(ref);
    } else if (r.isStartElement() && (r.name() == u"v" || r.name() == u"t") && col >= 0) {
      std::string text = FromQ(r.readElementText());
      if (type == u"s") {
        const long long i = CUtil::ToInt(text);
        // An "s" cell holds an index into the shared table. With 3 shared strings, "2" gives the
        // third string and "3" gives "".
        text = i >= 0 && i < static_cast<long long>(shared.size()) ? shared[i] : "";
      }
      // Columns skipped in the XML stay as empty strings: a row with only a cell in C gets {"",
      // "", text}.
      if (static_cast<int>(row.second.size()) <= col) row.second.resize(col + 1);
      // Appending joins the several t elements of one inline-string cell.
      row.second[col] += text;
    } else if (r.isEndElement() && r.name() == u"row") {
      bool empty = true;
      // A row is kept unless every cell trims to nothing.
      for (const std::string& c : row.second) empty = empty && CUtil::Trim(c).empty();
      if (!empty) rows.push_back(row);
    }
  }
  // A parse error anywhere discards the rows gathered so far, so the caller never gets a partial
  // sheet.
  if (r.hasError()) {
    msg = "不是有效的Excel文件！";
    rows.clear();
    return false;
  }
  return true;
}

}  // namespace

// A quote toggles quoting wherever it appears in a cell, and the quote itself is dropped: a"b,c"d
// gives the single cell ab,cd. A trailing comma adds an empty last cell, and an empty line gives
// one empty cell.
std::vector<std::string> SplitCsvLine(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cell += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      // Trimming happens after unquoting, so spaces just inside the quotes are removed as well.
      cells.push_back(CUtil::Trim(cell));
      cell.clear();
    } else {
      cell += c;
    }
  }
  // The last cell has no closing comma, so it is pushed after the loop.
  cells.push_back(CUtil::Trim(cell));
  return cells;
}

// Every newline is counted so each record knows the line it starts on; a newline inside quotes
// stays in the record. A doubled quote flips the state twice and leaves it unchanged. Example:
// a,"x\ny"\nb gives (1, a,"x\ny") and (3, b).
CsvRecords SplitCsvRecords(const std::string& text) {
  CsvRecords out;
  std::string rec;
  bool quoted = false;
  int line = 1, start = 1;
  for (const char c : text) {
    if (c == '"') quoted = !quoted;
    if (c == '\n' && !quoted) {
      if (!rec.empty() && rec.back() == '\r') rec.pop_back();
      out.emplace_back(start, rec);
      rec.clear();
      start = ++line;
      continue;
    }
    if (c == '\n') ++line;
    rec += c;
  }
  // Text without a final newline keeps its last record, and a trailing newline adds no empty
  // record.
  if (!rec.empty()) {
    if (rec.back() == '\r') rec.pop_back();
    out.emplace_back(start, rec);
  }
  return out;
}

bool ReadSheetRows(const std::string& path, std::vector<SheetRow>& rows, std::string& msg) {
  rows.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    msg = "无法读取文件！";
    return false;
  }
  char magic[2] = {};
  in.read(magic, 2);
  // "PK" is the zip signature an .xlsx starts with; any other start is read as CSV text.
  if (magic[0] == 'P' && magic[1] == 'K') return ReadXlsx(path, rows, msg);
  // Rewinding puts the two probe bytes back into the text.
  in.seekg(0);
  std::stringstream buffer;
  buffer << in.rdbuf();
  // Saved by a spreadsheet in UTF-8 (with or without its mark), UTF-16 or GBK.
  for (const auto& [line, record] : SplitCsvRecords(CEncode::TextFileToUtf8(buffer.str())))
    if (!CUtil::Trim(record).empty()) rows.push_back({line, SplitCsvLine(record)});
  return true;
}

}  // namespace CCustomerBLL
