// The window as it is composed: places, texts, tab order, the time fields' wrap
// rule, and the error box.

#include "errors.h"
#include "font_families.h"
#include "form_fixture.h"
#include "gui_test_main.h"
#include "launch_token.h"
#include "time_text.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

// Checks the composed window against fixed expectations. The fixture lives as long as the test
// object, while init() and cleanup() give each test function, and each row of its data, a new
// window. The settings directory and the recorded errors therefore carry over from one test to the
// next: a test that leaves a text in fixture.errors makes later comparisons of the whole list
// fail.
class MainWindowTest : public QObject {
    Q_OBJECT

    FormFixture fixture;
    std::unique_ptr<TForm1> form;

    // Data rows can hold only names, because they are filled in before init() has made the window
    // they are meant for. The table is built anew on each call, since every window has its own
    // widgets. An unknown name gives a null pointer, which the callers catch with QVERIFY.
    QWidget* control(const QString& name) const
    {
        const QHash<QString, QWidget*> controls{{"BitBtn1", form->BitBtn1},
                                                {"SpeedButton1", form->SpeedButton1},
                                                {"Shape1", form->Shape1},
                                                {"Label2", form->Label2},
                                                {"Label3", form->Label3},
                                                {"Label4", form->Label4},
                                                {"Edit1", form->Edit1},
                                                {"Edit2", form->Edit2},
                                                {"Edit3", form->Edit3},
                                                {"UpDown1", form->UpDown1},
                                                {"UpDown2", form->UpDown2},
                                                {"UpDown3", form->UpDown3},
                                                {"RadioButton1", form->RadioButton1},
                                                {"RadioButton2", form->RadioButton2},
                                                {"CheckBox1", form->CheckBox1},
                                                {"ComboBox1", form->ComboBox1}};
        return controls.value(name);
    }

    // Index 0 is hours, 1 minutes and 2 seconds, as in edit(). The at() call throws on any other
    // index, and a negative one becomes a huge size_t and throws too.
    TUpDown* field(int index) const
    {
        return std::array{form->UpDown1, form->UpDown2, form->UpDown3}.at(
            static_cast<size_t>(index));
    }
    QLineEdit* edit(int index) const
    {
        return std::array{form->Edit1, form->Edit2, form->Edit3}.at(static_cast<size_t>(index));
    }

private slots:
    // Waiting for exposure matters: visibility, focus and simulated clicks in the tests below
    // depend on a window that is really on the screen. If a check fails here, Qt Test skips the
    // test function.
    void init()
    {
        form = fixture.start();
        QVERIFY(form);
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() { form.reset(); }

    void newWindowShowsItsDefaults()
    {
        QCOMPARE(form->windowTitle(), QStringLiteral("Nocturo rel. 1.3"));
        QCOMPARE(form->size(), QSize(333, 139));
        // Equal minimum and maximum sizes are what keep the user from resizing the window.
        QCOMPARE(form->minimumSize(), form->maximumSize());
        QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(form->palette().color(QPalette::Window), QColor(222, 226, 237));
        QVERIFY(form->RadioButton1->isChecked());
        QVERIFY(!form->RadioButton2->isChecked());
        QVERIFY(!form->CheckBox1->isChecked());
        QVERIFY(fixture.tray->added);
        QVERIFY(fixture.errors.isEmpty());
        for (auto* timer : {form->Timer1, form->Timer2, form->Timer3})
            QVERIFY(!timer->isActive());
        QCOMPARE(form->Timer1->interval(), 1000);
        QCOMPARE(form->Timer2->interval(), 1000);
        QCOMPARE(form->Timer3->interval(), 5000);
        // QTimer is coarse by default and may then be off by 5 percent, 50 ms in a one-second
        // interval, so the precise type has to be set explicitly.
        QCOMPARE(form->Timer1->timerType(), Qt::PreciseTimer);
    }

    // Rectangles are x, y, width and height relative to the widget's parent. An empty text means
    // that the control has none or is of a kind whose text the test does not read.
    void controlsStandWhereTheyBelong_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hint");
        QTest::newRow("Shape1") << "Shape1" << QRect(82, 40, 185, 57) << ""
                                << "";
        QTest::newRow("Label2") << "Label2" << QRect(98, 48, 19, 11) << "Ore"
                                << "";
        QTest::newRow("Label3") << "Label3" << QRect(154, 48, 33, 11) << "Minuti"
                                << "";
        QTest::newRow("Label4") << "Label4" << QRect(210, 48, 42, 11) << "Secondi"
                                << "";
        QTest::newRow("SpeedButton1") << "SpeedButton1" << QRect(288, 37, 25, 25) << ""
                                      << "Salva le impostazioni";
        QTest::newRow("BitBtn1") << "BitBtn1" << QRect(284, 68, 32, 32) << ""
                                 << "Start!";
        QTest::newRow("Edit1") << "Edit1" << QRect(98, 64, 25, 24) << "0"
                               << "";
        QTest::newRow("Edit2") << "Edit2" << QRect(154, 64, 25, 24) << "0"
                               << "";
        QTest::newRow("Edit3") << "Edit3" << QRect(210, 64, 25, 24) << "0"
                               << "";
        // Each pair of arrows joins the right edge of its edit: 98 + 25 = 123, 154 + 25 = 179 and
        // 210 + 25 = 235, with the same top and height. Whoever moves an edit has to move its
        // arrows with it.
        QTest::newRow("UpDown1") << "UpDown1" << QRect(123, 64, 16, 24) << ""
                                 << "";
        QTest::newRow("UpDown2") << "UpDown2" << QRect(179, 64, 16, 24) << ""
                                 << "";
        QTest::newRow("UpDown3") << "UpDown3" << QRect(235, 64, 16, 24) << ""
                                 << "";
        QTest::newRow("RadioButton1") << "RadioButton1" << QRect(18, 48, 57, 17) << "alle:"
                                      << "";
        QTest::newRow("RadioButton2") << "RadioButton2" << QRect(18, 72, 49, 17) << "tra:"
                                      << "";
        QTest::newRow("CheckBox1") << "CheckBox1" << QRect(16, 112, 313, 17)
                                   << "Avvia il COUNTDOWN all'apertura del programma"
                                   << "Avvia il COUNTDOWN 5 secondi dopo l'apertura del programma";
        QTest::newRow("ComboBox1") << "ComboBox1" << QRect(114, 8, 121, 21) << ""
                                   << "";
    }
    void controlsStandWhereTheyBelong()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        QFETCH(QString, hint);
        QWidget* widget = control(name);
        QVERIFY(widget);
        QCOMPARE(widget->geometry(), geometry);
        QVERIFY(widget->isVisible());
        QCOMPARE(widget->toolTip(), hint);
        // Stays empty for kinds of widget not asked below, such as the shape, the arrows and the
        // combo box, and an empty QString equals the "" of their rows. QAbstractButton covers the
        // icon buttons, the radio buttons and the check box alike.
        QString shown;
        if (auto* label = qobject_cast<QLabel*>(widget))
            shown = label->text();
        else if (auto* lineEdit = qobject_cast<QLineEdit*>(widget))
            shown = lineEdit->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            shown = button->text();
        QCOMPARE(shown, text);
    }

    // Each text takes the first face of its design that the system has, at the
    // design's size and weight.
    void textsTakeTheFirstInstalledFaceOfTheirDesign_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("design");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<bool>("bold");
        // The order is the order of preference. With only Liberation Sans and DejaVu Sans
        // installed, the form's texts must come out in Liberation Sans.
        const QStringList sansSerif{"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans",
                                    "DejaVu Sans"};
        const QStringList arial{"Arial", "Liberation Sans", "DejaVu Sans"};
        QTest::newRow("Form1") << "Form1" << sansSerif << 11 << false;
        for (const char* label : {"Label2", "Label3", "Label4"})
            QTest::newRow(label) << label
                                 << QStringList{"Small Fonts", "Liberation Sans", "DejaVu Sans"}
                                 << 9 << true;
        for (const char* edit : {"Edit1", "Edit2", "Edit3"})
            QTest::newRow(edit) << edit << QStringList{"System", "Liberation Sans", "DejaVu Sans"}
                                << 13 << true;
        QTest::newRow("RadioButton1") << "RadioButton1" << arial << 13 << true;
        QTest::newRow("RadioButton2") << "RadioButton2" << arial << 13 << true;
        QTest::newRow("CheckBox1") << "CheckBox1" << arial << 12 << true;
        QTest::newRow("ComboBox1")
            << "ComboBox1" << QStringList{"Verdana", "DejaVu Sans"} << 11 << true;
    }
    void textsTakeTheFirstInstalledFaceOfTheirDesign()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, design);
        QFETCH(int, pixelSize);
        QFETCH(bool, bold);
        // The form itself is not in control()'s table, so its row is resolved here.
        const QWidget* widget = name == "Form1" ? form.get() : control(name);
        QVERIFY(widget);
        const QStringList installed = QFontDatabase::families();
        // Works out the expected face from the fonts of the machine the test runs on, ignoring
        // case, so the test does not need a particular set of fonts.
        const auto first = std::find_if(design.begin(), design.end(), [&](const QString& family) {
            return installed.contains(family, Qt::CaseInsensitive);
        });
        // Without any of the faces Qt picks a substitute of its own, and there is nothing definite
        // to compare with.
        if (first == design.end())
            QSKIP("none of the design's faces is installed");
        // QFontInfo tells which font is really used, while QFont would only repeat what was asked
        // for. A face that was requested but replaced by another is noticed only this way.
        const QFontInfo shown(widget->font());
        QCOMPARE(shown.family(), *first);
        QCOMPARE(shown.pixelSize(), pixelSize);
        QCOMPARE(shown.bold(), bold);
    }

    void installedFamiliesKeepTheOrderAndDropOnlyMissingOnes()
    {
        const QStringList installed = QFontDatabase::families();
        QVERIFY(installed.size() >= 2);
        const QString missing = QStringLiteral("No Such Family 7f3a");
        // The two families are passed in the reverse of the database's order, with a missing one
        // before each. The result must be the second and then the first, which shows that the
        // argument decides the order, not the database.
        QCOMPARE(installedFamilies({missing, installed[1], missing, installed[0]}),
                 QStringList({installed[1], installed[0]}));
        // With nothing installed the design stays as it is, for Qt's own nearest face.
        QCOMPARE(installedFamilies({missing}), QStringList{missing});
        QCOMPARE(installedFamilies({}), QStringList{});
    }

    // What a screen reader meets, read from Qt's accessibility tree: every control that
    // takes input carries a name, and those without a text of their own are named as
    // their hint or label says.
    void everyControlHasANameInTheAccessibilityTree()
    {
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form.get());
        QVERIFY(window);
        QHash<QString, int> named; // name -> how many controls carry it
        QStringList unnamed;
        // Only nodes with one of these roles need a name. Labels, frames and other nodes are
        // passed over, but visit() still descends into them.
        const QSet<QAccessible::Role> controls{
            QAccessible::PushButton, QAccessible::CheckBox,      QAccessible::RadioButton,
            QAccessible::ComboBox,   QAccessible::EditableText,  QAccessible::SpinBox,
            QAccessible::ButtonMenu, QAccessible::ButtonDropDown};
        // A std::function rather than a plain lambda, because the visit has to call itself by
        // name. A QCOMPARE that fails inside marks the test as failed but returns only from the
        // current call, so the walk goes on in the callers.
        std::function<void(QAccessibleInterface*)> visit = [&](QAccessibleInterface* node) {
            for (int i = 0; i < node->childCount(); ++i) {
                QAccessibleInterface* child = node->child(i);
                if (!child)
                    continue;
                if (controls.contains(child->role())) {
                    const QString name = child->text(QAccessible::Name);
                    // Unnamed controls are gathered with their role in hexadecimal and their
                    // class, so that a failure names all of them at once instead of stopping at
                    // the first.
                    if (name.isEmpty())
                        unnamed << QString::number(child->role(), 16) + " " +
                                       child->object()->metaObject()->className();
                    else
                        named[name] += 1;
                    // An arrow says which way it steps.
                    if (const auto* arrow = qobject_cast<const QToolButton*>(child->object());
                        arrow && arrow->arrowType() != Qt::NoArrow)
                        QCOMPARE(name.endsWith(arrow->arrowType() == Qt::UpArrow
                                                   ? QStringLiteral(": aumenta")
                                                   : QStringLiteral(": diminuisci")),
                                 true);
                }
                visit(child);
            }
        };
        visit(window);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
        // These names are Italian texts a user hears, so a changed caption or hint has to be
        // changed here as well. At least one is asked for, not exactly one, since several nodes
        // may carry the same name.
        for (const char* name : {"Start!", "Salva le impostazioni", "Ore", "Minuti", "Secondi",
                                 "Ore: aumenta", "Ore: diminuisci", "Minuti: aumenta",
                                 "Minuti: diminuisci", "Secondi: aumenta", "Secondi: diminuisci",
                                 "alle:", "tra:", "Avvia il COUNTDOWN all'apertura del programma"})
            QVERIFY2(named.value(QString::fromUtf8(name)) >= 1, name);
    }

    void iconButtonsAndFieldsCarryAccessibleNames()
    {
        // The two buttons show only an icon and have an empty text, so a screen reader has nothing
        // to read unless the name is set explicitly. The fields show only a number and take their
        // name from the label above.
        QCOMPARE(form->BitBtn1->accessibleName(), QStringLiteral("Start!"));
        QCOMPARE(form->SpeedButton1->accessibleName(), QStringLiteral("Salva le impostazioni"));
        QCOMPARE(form->Edit1->accessibleName(), QStringLiteral("Ore"));
        QCOMPARE(form->Edit2->accessibleName(), QStringLiteral("Minuti"));
        QCOMPARE(form->Edit3->accessibleName(), QStringLiteral("Secondi"));
        QVERIFY(!form->BitBtn1->icon().isNull());
        QVERIFY(!form->SpeedButton1->icon().isNull());
    }

    void powerActionListStartsWithNoEntry()
    {
        // FormCreate without a settings file selects entry 0; a bare window has none.
        auto services = fixture.services();
        TForm1 bare(services);
        // An index of -1 is QComboBox's way of saying that nothing is selected, although both
        // entries are already there.
        QCOMPARE(bare.ComboBox1->currentIndex(), -1);
        QCOMPARE(bare.ComboBox1->count(), 2);
        QCOMPARE(bare.ComboBox1->itemText(0), QStringLiteral("Spegni il PC"));
        QCOMPARE(bare.ComboBox1->itemText(1), QStringLiteral("Riavvia il PC"));
    }

    void startButtonHasTheFocusAndTabVisitsOnlyTabStops()
    {
        // QApplication::focusWidget() is null while no window of the program is active, and the
        // key clicks below are sent to that widget. The focus itself arrives with later events,
        // hence the retrying comparison.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->BitBtn1));
        // Four presses of Tab lead from the start button round to itself. The edits, their arrows
        // and the save button are not among the stops, so making one of them a tab stop breaks
        // this list.
        const QList<QWidget*> expected{form->RadioButton1, form->CheckBox1, form->ComboBox1,
                                       form->BitBtn1};
        for (QWidget* next : expected) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        // A group of radio buttons is a single tab stop, at the button that is checked. Once the
        // second is checked, Tab must reach it in place of the first and then go straight on to
        // the check box.
        QTest::mouseClick(form->RadioButton2, Qt::LeftButton);
        QVERIFY(form->RadioButton2->isChecked());
        // The click may have moved the focus, so the second round starts from the start button
        // again.
        form->BitBtn1->setFocus();
        QTest::keyClick(form->BitBtn1, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->RadioButton2));
        QTest::keyClick(form->RadioButton2, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->CheckBox1));
    }

    // How a field reacts to a user's step or a set from code, and how often its
    // change handler runs (each set of a new value changes the text once).
    void fieldsWrapAround_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("textChanges");
        // Wrapping costs two text changes because the field first takes a value past its end and
        // is then set to the other end: 23 up shows something else before it settles on 0. A step
        // within the range, 5 to 6, costs one.
        QTest::newRow("hours 23 up") << 0 << 23 << "step" << 1 << "0" << 2;
        QTest::newRow("hours 0 down") << 0 << 0 << "step" << -1 << "23" << 2;
        QTest::newRow("hours 5 up") << 0 << 5 << "step" << 1 << "6" << 1;
        QTest::newRow("minutes 59 up") << 1 << 59 << "step" << 1 << "0" << 2;
        QTest::newRow("seconds 0 down") << 2 << 0 << "step" << -1 << "59" << 2;
        QTest::newRow("hours set 24") << 0 << 0 << "set" << 24 << "0" << 2;
        QTest::newRow("hours set -1") << 0 << 0 << "set" << -1 << "23" << 2;
        // Only the low 16 bits of a position count: 65547 - 65536 = 11, which is within the range
        // and so needs a single change.
        QTest::newRow("hours set 65536+11") << 0 << 0 << "set" << 65536 + 11 << "11" << 1;
        QTest::newRow("minutes set 60") << 1 << 5 << "set" << 60 << "0" << 2;
        QTest::newRow("seconds set -1") << 2 << 0 << "set" << -1 << "59" << 2;
        QTest::newRow("set to the same value") << 2 << 7 << "set" << 7 << "7" << 0;
        // A value far outside is not taken modulo the range. Setting 100 must give 0 and not 100 %
        // 24 = 4, and -5 must give 23 and not 19.
        QTest::newRow("hours set 100 keeps the range end") << 0 << 3 << "set" << 100 << "0" << 2;
        QTest::newRow("hours set -5 keeps the range end") << 0 << 3 << "set" << -5 << "23" << 2;
    }
    void fieldsWrapAround()
    {
        QFETCH(int, field);
        QFETCH(int, start);
        QFETCH(QString, operation);
        QFETCH(int, value);
        QFETCH(QString, shown);
        QFETCH(int, textChanges);
        // The fetched variable named field hides the method of that name, so the method is reached
        // through this.
        this->field(field)->setPosition(start);
        QCOMPARE(edit(field)->text(), QString::number(start));
        // The spy is created after the start value is set, so that change is not counted. The
        // textChanged signal also reports changes made by code, which textEdited would not.
        QSignalSpy changes(edit(field), &QLineEdit::textChanged);
        // The next field, counted round so that hours follow seconds, must keep its text. Seconds
        // stepping from 0 down to 59, for instance, take nothing from the hours.
        const QString neighbour = edit((field + 1) % 3)->text();
        if (operation == "step")
            this->field(field)->step(value);
        else
            this->field(field)->setPosition(value);
        QCOMPARE(edit(field)->text(), shown);
        QCOMPARE(this->field(field)->position(), shown.toInt());
        QCOMPARE(changes.count(), textChanges);
        QCOMPARE(edit((field + 1) % 3)->text(), neighbour);
    }

    void heldArrowKeepsCycling()
    {
        form->UpDown3->setPosition(2);
        QStringList seen;
        // Each text is noted after its step is complete, so the passing value of the wrap never
        // appears. Five steps down from 2 cross the end once and go on from 59, as a held arrow
        // must.
        for (int i = 0; i < 5; ++i) {
            form->UpDown3->step(-1);
            seen << form->Edit3->text();
        }
        QCOMPARE(seen, (QStringList{"1", "0", "59", "58", "57"}));
    }

    void arrowKeysStepAFocusedFieldAndTypingChangesNothing()
    {
        // The click is needed because Tab does not stop at the edits. A new window shows 0, so
        // Down wraps to 23, the first Up returns to 0 and the second gives 1. The typed digits
        // must leave that 1 alone, since the text changes only by stepping.
        QTest::mouseClick(form->Edit1, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->Edit1));
        QTest::keyClick(form->Edit1, Qt::Key_Down);
        QCOMPARE(form->Edit1->text(), QStringLiteral("23"));
        QTest::keyClick(form->Edit1, Qt::Key_Up);
        QTest::keyClick(form->Edit1, Qt::Key_Up);
        QCOMPARE(form->Edit1->text(), QStringLiteral("1"));
        QTest::keyClicks(form->Edit1, "45");
        QCOMPARE(form->Edit1->text(), QStringLiteral("1"));
    }

    void clickingTheArrowsSteps()
    {
        // Relies on the up arrow being the first QToolButton among the children. Creating the
        // buttons in the other order would swap the two pointers and fail the checks below.
        auto* up = form->UpDown2->findChildren<QToolButton*>().at(0);
        auto* down = form->UpDown2->findChildren<QToolButton*>().at(1);
        QTest::mouseClick(down, Qt::LeftButton);
        QCOMPARE(form->Edit2->text(), QStringLiteral("59"));
        QTest::mouseClick(up, Qt::LeftButton);
        QCOMPARE(form->Edit2->text(), QStringLiteral("0"));
        // Only the arrows are disabled here, not the edit. The key pressed in the edit must then
        // do nothing either, so a disabled pair of arrows locks the whole field.
        form->UpDown2->setEnabled(false);
        QTest::mouseClick(form->Edit2, Qt::LeftButton);
        QTest::keyClick(form->Edit2, Qt::Key_Up);
        QCOMPARE(form->Edit2->text(), QStringLiteral("0"));
    }

    void errorInAHandlerIsShownAndTheProgramGoesOn()
    {
        // A field whose text is no whole number makes Start fail at its reading.
        form->Edit1->blockSignals(true);
        // With the signals blocked, no change handler sees this text. The single error recorded
        // below therefore comes from the click on the start button.
        form->Edit1->setText(QStringLiteral("abc"));
        form->Edit1->blockSignals(false);
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        // The whole list is compared, so the error must be shown exactly once. It gets here from
        // the click handler by way of the application object, which catches it and calls the
        // fixture's display function.
        QCOMPARE(fixture.errors, QStringList{"'abc' is not a valid integer value."});
        // The steps before the error stay done; those after it do not run.
        QVERIFY(form->Timer1->isActive());
        QVERIFY(form->BitBtn1->isEnabled());
        QVERIFY(form->isVisible());
    }

    // The error box and the warning box differ only by their icon.
    void errorBoxIsCaptionedWithTheProgramsTitle_data()
    {
        QTest::addColumn<bool>("warning");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("icon");
        QTest::newRow("error") << false << "'x' is not a valid integer value."
                               << int(QMessageBox::Critical);
        QTest::newRow("warning") << true << "Attenzione: x." << int(QMessageBox::Warning);
    }
    void errorBoxIsCaptionedWithTheProgramsTitle()
    {
        QFETCH(bool, warning);
        QFETCH(QString, shown);
        QFETCH(int, icon);
        // Puts the real message box in place of the fixture's recorder. The fixture is not built
        // again between tests, so from here on nothing more reaches fixture.errors: a test that
        // reads it has to stand before this one.
        setErrorDisplay(messageBoxErrorDisplay);
        QString title;
        QString text;
        // Neither NoIcon nor a count of 0 is an expected value, so the comparisons fail if the
        // timer function never fills these in.
        QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
        int buttons = 0;
        // The box is modal and holds up this function until it is closed. The timer has to be set
        // beforehand: it fires inside the box's own event loop, copies what the box shows and
        // clicks Ok. Without it the call below would wait for a user.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            boxIcon = box->icon();
            buttons = static_cast<int>(box->buttons().size());
            box->button(QMessageBox::Ok)->click();
        });
        // A warning is shown as given, while an error's message gains its full stop on the way:
        // the exception's text here has none and the row expects one.
        if (warning)
            showWarningText(shown);
        else
            showError(nocturo::EConvertError("'x' is not a valid integer value"));
        QCOMPARE(title, QStringLiteral("Nocturo"));
        QCOMPARE(text, shown);
        QCOMPARE(int(boxIcon), icon);
        QCOMPARE(buttons, 1);
    }

    // A later start's launcher token travels in the platform data and is in the
    // environment while the window shows and activates (where Qt's Wayland support reads
    // it), and gone after.
    void launchTokenIsHandedOnAndUsedOnce()
    {
        const LaunchToken sent{QStringLiteral("wayland-token"),
                               QStringLiteral("launcher-1_TIME42")};
        // The token goes through the map and back, as it does between two processes, so both
        // directions have to agree on these two keys. An empty token must give an empty map, not
        // entries with empty values.
        const QVariantMap data = platformDataOf(sent);
        QCOMPARE(data.value(QStringLiteral("activation-token")).toString(), sent.activationToken);
        QCOMPARE(data.value(QStringLiteral("desktop-startup-id")).toString(), sent.startupId);
        QVERIFY(platformDataOf({}).isEmpty());

        form->hide();
        QString seen;
        // The variable is read inside the callback and kept in a local, because it is already
        // removed when showWithLaunchToken() returns.
        showWithLaunchToken(*form, launchTokenOf(data), [&] {
            seen = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
            form->Esci1Click(form.get());
        });
        QCOMPARE(seen, sent.activationToken);
        QVERIFY(form->isVisible());
        QVERIFY(!qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"));
    }

    // On Wayland a launcher's DESKTOP_STARTUP_ID serves where it set no
    // XDG_ACTIVATION_TOKEN (GNOME 43's dash); on X11 it stays a startup ID.
    void activationTokenOnWayland()
    {
        struct Case {
            const char* platform;
            const char* activationToken;
            const char* startupId;
            const char* used;
        };
        // A token of its own wins on either platform. The wayland-egl row shows that the
        // platform's name need not be exactly "wayland", and the xcb rows that a startup ID alone
        // gives no token there.
        const Case cases[] = {
            {"wayland", "xdg-token", "id_TIME0", "xdg-token"},
            {"wayland", "", "gnome-id", "gnome-id"},
            {"wayland-egl", "", "gnome-id", "gnome-id"},
            {"wayland", "", "", ""},
            {"xcb", "", "id_TIME42", ""},
            {"xcb", "xdg-token", "id_TIME42", "xdg-token"},
        };
        for (const Case& c : cases) {
            const LaunchToken token{QString::fromLatin1(c.activationToken),
                                    QString::fromLatin1(c.startupId)};
            QCOMPARE(activationTokenOf(token, QString::fromLatin1(c.platform)),
                     QString::fromLatin1(c.used));
        }
    }

    void closingTheWindowEndsTheProgram()
    {
        // Only the signal is checked, which must come exactly once. The window object itself stays
        // until cleanup() deletes it.
        QSignalSpy closed(form.get(), &TForm1::closed);
        form->close();
        QCOMPARE(closed.count(), 1);
    }

    void timeTextDropsZoneAndMilliseconds_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("shown");
        // The locale decides the padding and the clock: Italian writes hour 3 as 03, while
        // American English turns 15 into 3 PM and hour 0 into 12 AM.
        QTest::newRow("Italian") << "it_IT" << QTime(3, 5, 9) << "03:05:09";
        QTest::newRow("English, 12-hour") << "en_US" << QTime(15, 5, 9) << "3:05:09\u202fPM";
        QTest::newRow("English, morning") << "en_US" << QTime(0, 0, 1) << "12:00:01\u202fAM";
        QTest::newRow("German") << "de_DE" << QTime(23, 59, 59) << "23:59:59";
    }
    void timeTextDropsZoneAndMilliseconds()
    {
        QFETCH(QString, locale);
        QFETCH(QTime, time);
        QFETCH(QString, shown);
        QString text = timeText(time, QLocale(locale));
        // The expected texts use the narrow no-break space, so an ordinary blank is turned into
        // one before comparing. Italian and German times contain no blank and pass unchanged.
        text.replace(QChar(0x20), QChar(0x202f)); // CLDR versions differ in the blank before AM/PM
        QCOMPARE(text, shown);
    }
};

// The main() made here creates the application object before the test object and destroys it
// after, so the fixture and its windows exist only while there is an application. The moc include
// has to follow the class it describes.
NOCTURO_GUI_TEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
