#include "platform/framework/DataExchange.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A dialog with a check box, a whole number 1..8, a count 0..255 and a factor 0..360.
struct Form : QWidget {
    Form()
    {
        for (int id : {10, 11, 12}) {
            auto* edit = new QLineEdit(this);
            edit->setObjectName(DlgItemName(id));
        }
        (new QCheckBox(this))->setObjectName(DlgItemName(20));
    }
    bool Exchange(bool save)
    {
        CDataExchange dx(this, save);
        DDX_Check(&dx, 20, check);
        DDX_Text(&dx, 10, size);
        DDV_MinMaxInt(&dx, size, 1, 8);
        DDX_Text(&dx, 11, count);
        DDV_MinMaxUInt(&dx, count, 0, 255);
        DDX_Text(&dx, 12, angle);
        DDV_MinMaxFloat(&dx, angle, 0, 360);
        return !dx.Failed();
    }
    QLineEdit* Edit(int id) { return FindDlgItem<QLineEdit>(this, id); }

    BOOL check = TRUE;
    int size = 4;
    UINT count = 7;
    float angle = 1.5f;
};

// Closes the message box the exchange shows and keeps its text.
struct BoxCloser {
    BoxCloser()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                text = box->text();
                box->done(QMessageBox::Ok);
            }
        });
        timer.start(10);
    }
    QTimer timer;
    QString text;
};

// Texts are read into the members; the first refused value is told, gets the focus and
// stops the exchange, so the members after it keep their values.
TEST(DataExchangeTest, ReadsAndRefusesValues)
{
    struct Case {
        const char* size;
        const char* count;
        const char* angle;
        bool ok;
        int wantSize;
        UINT wantCount;
        float wantAngle;
        const char* message;
        int focus;
    } cases[] = {
        {" 8 ", "255", "360", true, 8, 255, 360.0f, "", 0},
        {"1", "0", "0.25", true, 1, 0, 0.25f, "", 0},
        {"9", "3", "2", false, 9, 7, 1.5f, "请输入一个介于 1 和 8 之间的整数。", 10},
        {"x", "3", "2", false, 4, 7, 1.5f, "请输入一个整数。", 10},
        {"2", "-1", "2", false, 2, 7, 1.5f, "请输入一个正整数。", 11},
        {"2", "256", "2", false, 2, 256, 1.5f, "请输入一个介于 0 和 255 之间的整数。", 11},
        {"2", "3", "360.5", false, 2, 3, 360.5f, "请输入一个介于 0 和 360 之间的数字。", 12},
        {"2", "3", "deg", false, 2, 3, 1.5f, "请输入一个数字。", 12},
    };
    for (const Case& c : cases) {
        Form form;
        form.show();
        form.Edit(10)->setText(QString::fromUtf8(c.size));
        form.Edit(11)->setText(QString::fromUtf8(c.count));
        form.Edit(12)->setText(QString::fromUtf8(c.angle));
        BoxCloser closer;
        EXPECT_EQ(form.Exchange(true), c.ok) << c.size << c.count << c.angle;
        EXPECT_EQ(form.size, c.wantSize) << c.size;
        EXPECT_EQ(form.count, c.wantCount) << c.count;
        EXPECT_EQ(form.angle, c.wantAngle) << c.angle;
        EXPECT_EQ(closer.text, QString::fromUtf8(c.message));
        if (c.focus) {
            EXPECT_EQ(form.focusWidget(), form.Edit(c.focus)) << c.focus;
        }
    }
}

// Members go to the controls: numbers as text, floats in their shortest form.
TEST(DataExchangeTest, WritesMembers)
{
    Form form;
    form.check = FALSE;
    form.size = -3;
    form.angle = 0.8f;
    EXPECT_TRUE(form.Exchange(false));
    EXPECT_EQ(form.Edit(10)->text(), QStringLiteral("-3"));
    EXPECT_EQ(form.Edit(11)->text(), QStringLiteral("7"));
    EXPECT_EQ(form.Edit(12)->text(), QStringLiteral("0.8"));
    EXPECT_FALSE(FindDlgItem<QCheckBox>(&form, 20)->isChecked());
}

} // namespace
