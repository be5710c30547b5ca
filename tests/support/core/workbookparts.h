#pragma once

// Workbooks built part by part the way Excel and WPS write them (ECMA-376's
// package structure: content types, relationships, the workbook, shared
// strings, styles, one part per sheet), for tests and fuzz seeds that need a
// workbook no real program here writes: shared and inline strings, Chinese
// built-in date formats, sparse rows, hidden and chart sheets, hostile parts.

#include "files/zipcontainer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tktest {

struct WorkbookSheet
{
    QString name;
    QByteArray sheetData; // the worksheet's <sheetData> element (or anything in its place)
    QByteArray after;     // what follows it (<mergeCells> ...)
    QString state;        // "hidden", or empty
    QByteArray dimension; // e.g. "A1:G9"; none when empty
};

inline QByteArray xmlHead()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
}

inline QByteArray worksheetXml(const WorkbookSheet &s)
{
    QByteArray x = xmlHead()
            + "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
              "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
    if (!s.dimension.isEmpty())
        x += "<dimension ref=\"" + s.dimension + "\"/>";
    x += "<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>"
         "<sheetFormatPr defaultRowHeight=\"13.5\"/>";
    x += s.sheetData + s.after + "</worksheet>";
    return x;
}

// The parts of a workbook of these sheets; sharedStrings and styles are
// left out when empty. Extra parts (name, bytes) are added as they are.
inline QList<QPair<QString, QByteArray>> workbookParts(const QList<WorkbookSheet> &sheets,
                                                        const QByteArray &sharedStrings,
                                                        const QByteArray &styles,
                                                        const QByteArray &workbookPr = QByteArray())
{
    QByteArray types = xmlHead()
            + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
              "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
              "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
              "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
    QByteArray rels = xmlHead()
            + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    QByteArray list;
    QList<QPair<QString, QByteArray>> parts;
    for (int i = 0; i < sheets.size(); ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        types += "<Override PartName=\"/xl/worksheets/sheet" + n
                + ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        rels += "<Relationship Id=\"rId" + n
                + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                  "Target=\"worksheets/sheet" + n + ".xml\"/>";
        list += "<sheet name=\"" + sheets[i].name.toUtf8() + "\" sheetId=\"" + n + "\"";
        if (!sheets[i].state.isEmpty())
            list += " state=\"" + sheets[i].state.toUtf8() + "\"";
        list += " r:id=\"rId" + n + "\"/>";
        parts.append({ QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1), worksheetXml(sheets[i]) });
    }
    if (!sharedStrings.isEmpty()) {
        types += "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
        rels += "<Relationship Id=\"rId100\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>";
        parts.append({ QStringLiteral("xl/sharedStrings.xml"), xmlHead() + sharedStrings });
    }
    if (!styles.isEmpty()) {
        types += "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
        rels += "<Relationship Id=\"rId101\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>";
        parts.append({ QStringLiteral("xl/styles.xml"), xmlHead() + styles });
    }
    types += "</Types>";
    rels += "</Relationships>";
    parts.prepend({ QStringLiteral("xl/_rels/workbook.xml.rels"), rels });
    parts.prepend({ QStringLiteral("xl/workbook.xml"),
                    xmlHead()
                            + "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                              "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                            + workbookPr + "<sheets>" + list + "</sheets></workbook>" });
    parts.prepend({ QStringLiteral("_rels/.rels"),
                    xmlHead()
                            + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                              "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
                              "</Relationships>" });
    parts.prepend({ QStringLiteral("[Content_Types].xml"), types });
    return parts;
}

inline QByteArray zipOf(const QList<QPair<QString, QByteArray>> &parts)
{
    tk::files::ZipWriter zip;
    for (const auto &p : parts)
        zip.add(p.first, p.second);
    return zip.finish();
}

inline QByteArray workbook(const QList<WorkbookSheet> &sheets, const QByteArray &sharedStrings = {},
                           const QByteArray &styles = {}, const QByteArray &workbookPr = {})
{
    return zipOf(workbookParts(sheets, sharedStrings, styles, workbookPr));
}

// An OpenDocument spreadsheet of this office:spreadsheet body.
inline QByteArray odsOf(const QByteArray &spreadsheet, const QByteArray &before = QByteArray())
{
    const QByteArray content = xmlHead() + before
            + "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
              "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
              "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
              "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
              "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\" "
              "office:version=\"1.3\"><office:body><office:spreadsheet>"
            + spreadsheet + "</office:spreadsheet></office:body></office:document-content>";
    tk::files::ZipWriter zip;
    zip.add(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet", false);
    zip.add(QStringLiteral("content.xml"), content);
    return zip.finish();
}

} // namespace tktest
