#pragma once

#include <QByteArray>
#include <QStringList>

class QStandardItemModel;

// A table's rows as shown, under its column titles, as a CSV file's bytes
// (the analysis windows' 导出).
QByteArray tableAsCsv(const QStandardItemModel &model, const QStringList &titles);
