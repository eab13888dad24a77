#pragma once
// The reader entry dialog "lecteur", bound to its model TfrmReader: shown modally over
// the main window when the technician adds or edits a reader of the list.
#include <QDialog>

class TfrmReader;

class ReaderDialog : public QDialog {
    Q_OBJECT
public:
    ReaderDialog(TfrmReader &form, QWidget *parent = nullptr);

    // Shows `form` modally; true on "OK".
    static bool run(TfrmReader &form, QWidget *parent);
};
