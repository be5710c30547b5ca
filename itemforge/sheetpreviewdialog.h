#pragma once

#include "files/columnmapping.h"
#include "files/sheetsource.h"
#include "settings/importsetting.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QComboBox;
class SheetRowsModel;
class SheetSampleModel;
class RoleStrip;
namespace Ui {
class SheetPreviewDialog;
}

// The preview of a spreadsheet or delimited text file before its import:
// the first rows as they stand in the file, which sheet is read, the
// separator and encoding of a text file (detected, changeable), the header
// row (detected, changeable), each column's use (a box above each column of
// the table), and what the first rows become under that mapping, with the
// numbering of questions that have no identifier. Accepted, the source it
// read from, the sheet and the mapping are what the import runs on.
class SheetPreviewDialog : public QDialog
{
    Q_OBJECT

public:
    // How many of the sheet's first rows are shown (and how far the header
    // is looked for), and how many of its columns.
    static constexpr int shownRows = 100;
    static constexpr int shownColumns = 64;

    // Opens the file's bytes in its format and reads the first rows of its
    // first shown sheet. largestIdentifier is the subject's largest (the
    // numbering goes on after it); remembered, the mapping the last import
    // used. Throws tk::Error when the file cannot be opened in its format.
    SheetPreviewDialog(const QString &path, QByteArray bytes, tk::files::SheetFormat format,
                       qint64 largestIdentifier, const std::optional<tk::RememberedMapping> &remembered,
                       QWidget *parent = nullptr);
    ~SheetPreviewDialog() override;

    // What the import is to run on (after the dialog was accepted).
    tk::files::SheetSource &source() { return *m_source; }
    int sheet() const { return m_sheet; }
    const tk::files::ColumnMapping &mapping() const { return m_mapping; }
    // The mapping with the header's texts, to be remembered.
    tk::RememberedMapping toRemember() const;

private slots:
    void chooseSheet(int index);
    void chooseHeaderRow(int row);
    void chooseSeparator(int index);
    void chooseEncoding(int index);
    void chooseRole(int column, int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reopenText();
    void readFirstRows();
    void startMapping();
    void showMapping();
    void showSample();
    void buildRoleBoxes();

    std::unique_ptr<Ui::SheetPreviewDialog> ui;
    QString m_path;
    QByteArray m_bytes; // a text file's bytes, read again in another encoding
    tk::files::SheetFormat m_format;
    qint64 m_largest = 0;
    std::optional<tk::RememberedMapping> m_remembered;
    std::unique_ptr<tk::files::SheetSource> m_source;
    QList<tk::files::SheetInfo> m_sheets;
    int m_sheet = 0;
    bool m_separatorChosen = false;

    QList<tk::files::SheetRow> m_rows; // the first rows of the sheet
    tk::files::SheetReadEnd m_readEnd;
    QString m_readError;
    int m_columns = 0;
    tk::files::ColumnMapping m_mapping;
    tk::files::ColumnMapping m_startedWith;
    bool m_startedRemembered = false;

    SheetRowsModel *m_rowsModel;
    SheetSampleModel *m_sampleModel;
    RoleStrip *m_strip;
    QList<QComboBox *> m_roleBoxes;
};
