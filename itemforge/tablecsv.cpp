#include "tablecsv.h"

#include "files/csvfile.h"

#include <QStandardItemModel>

QByteArray tableAsCsv(const QStandardItemModel &model, const QStringList &titles)
{
    tk::CsvWriter out;
    for (const QString &t : titles)
        out.field(t);
    out.endRecord();
    for (int r = 0; r < model.rowCount(); ++r) {
        for (int c = 0; c < titles.size(); ++c) {
            const QStandardItem *item = model.item(r, c);
            out.field(item ? item->text() : QString());
        }
        out.endRecord();
    }
    return out.bytes();
}
