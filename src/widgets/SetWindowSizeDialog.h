#pragma once
// Asks for the pixel size a screenshot should have: HD, Full HD, 4k or a custom width and
// height. It remembers the last accepted size in the image export options; resizing the window
// is the caller's. A modal dialog for one exec call, GUI thread.

#include <QDialog>

class QDialogButtonBox;
class QLineEdit;
class QRadioButton;
class QToolButton;

class SetWindowSizeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SetWindowSizeDialog(QWidget* parent);

    // The fields as numbers; text that is not a number counts as 0.
    int width() const;
    int height() const;

    QRadioButton* m_hdRadio = nullptr;
    QRadioButton* m_fullHDRadio = nullptr;
    QRadioButton* m_4kRadio = nullptr;
    QRadioButton* m_customRadio = nullptr;
    QLineEdit* m_width = nullptr;
    QToolButton* m_swapDimensionsButton = nullptr;
    QLineEdit* m_height = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

public slots:
    virtual bool OnInitDialog();
    void OnBnClickedRadioResolution(int width, int height);
    void OnEnChangeHeight();
    void OnEnChangeWidth();
    void onClickSwapDimensions();
    virtual void OnOK();

private:
    void setupUi();
    void loadRequestedSize();
    void updateRadio();

    int customWidth = 0;
    int customHeight = 0;
};
