#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QScrollArea;

namespace report {

class PageSpool;

// The preview of a laid-out report: one page at a time, moving through the
// pages, saving them as PDF or sending them to a printer.
class ReportPreview : public QDialog {
    Q_OBJECT

public:
    ReportPreview(const PageSpool& spool, const QString& title, QWidget* parent = nullptr);

    int CurrentPage() const { return page_; }
    void ShowPage(int index);
    // Writes every page to the file; false when it cannot be written.
    // Invokable by name, also on a preview shown by a sibling library,
    // whose copy of this class is its own.
    Q_INVOKABLE bool SavePdf(const QString& path);

private:
    void AskAndSavePdf();
    void PrintPages();

    const PageSpool& spool_;
    QString title_;
    int page_ = 0;
    QLabel* image_;
    QLabel* pageLabel_;
    QPushButton* previous_;
    QPushButton* next_;
};

} // namespace report
