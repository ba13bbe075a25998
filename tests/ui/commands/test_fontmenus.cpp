// The font and size menus, and the text area layout on resize and activation.
#include "ui/commands/fontmenus.h"
#include "ui/uitest.h"
#include "ui/windows/geometry.h"

#include "ui/editor/textarea.h"
#include <QFontInfo>
#include <QMenu>

using namespace ruvex;
using namespace ruvex::test;

namespace {

class FontMenus_ : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        start();
    }
    FontMenus& menus() { return scriptWindow()->fontMenus(); }
    QList<PanelWindow*> windows() { return {scriptWindow(), objectWindow(), resultWindow()}; }

    QStringList checked(bool sizes) {
        QStringList out;
        const int n = sizes ? menus().sizeItemCount() : menus().fontItemCount();
        for (int i = 0; i < n; ++i) {
            QAction* a = sizes ? menus().sizeItem(i) : menus().fontItem(i);
            if (a->isChecked())
                out << a->text();
        }
        return out;
    }
};

TEST_F(FontMenus_, CaptionsInOrderWithOneMarkEach) {
    QStringList names, sizes;
    for (int i = 0; i < menus().fontItemCount(); ++i)
        names << menus().fontItem(i)->text();
    for (int i = 0; i < menus().sizeItemCount(); ++i)
        sizes << menus().sizeItem(i)->text();
    EXPECT_EQ(names, (QStringList{"ＭＳ 明朝", "ＭＳ ゴシック", "ＭＳ Ｐ明朝", "ＭＳ Ｐゴシック",
                                  "ＪＳ明朝", "ＪＳゴシック"}));
    EXPECT_EQ(sizes, (QStringList{"8", "9", "10", "11", "12", "14", "16", "18"}));
    EXPECT_EQ(checked(false), QStringList{"ＭＳ Ｐゴシック"});
    EXPECT_EQ(checked(true), QStringList{"12"});
    // The submenus hold exactly these items, under Options.
    EXPECT_EQ(menus().fontItem(0)->associatedObjects().size(), 1);
    const QMenu* fontItem = qobject_cast<QMenu*>(menus().fontItem(0)->parent());
    ASSERT_NE(fontItem, nullptr);
    EXPECT_EQ(fontItem->actions().size(), 6);
}

TEST_F(FontMenus_, ChoiceAppliesToTheThreeTextAreasAndMovesTheMark) {
    struct Case {
        bool size;
        int index;
        QString font;
        double points;
    } cases[] = {
        {false, 1, "ＭＳ ゴシック", 12}, {true, 7, "ＭＳ ゴシック", 18},
        {true, 7, "ＭＳ ゴシック", 18}, // the checked item again: marks stay
        {false, 5, "ＪＳゴシック", 18},  {true, 0, "ＪＳゴシック", 8},
    };
    for (const Case& c : cases) {
        // Through the menu items, as the user chooses them.
        (c.size ? menus().sizeItem(c.index) : menus().fontItem(c.index))->trigger();
        EXPECT_EQ(checked(false), QStringList{c.font});
        EXPECT_EQ(checked(true).size(), 1);
        EXPECT_EQ(menus().checkedFont(), fontNames().indexOf(c.font));
        for (PanelWindow* w : windows()) {
            EXPECT_EQ(w->editor()->font().family(), c.font) << w->objectName().toStdString();
            EXPECT_EQ(w->editor()->font().pointSizeF(), c.points) << w->objectName().toStdString();
        }
    }
}

// Each name resolves to an installed face of its kind: the names without Ｐ are fixed-width, so
// columns of a tool's output line up in the text area as they would where the names are installed.
TEST_F(FontMenus_, NamedFontsResolveToAFaceOfTheirKind) {
    struct Case {
        const char* name;
        const char* face;
        bool fixed;
    };
    const Case cases[] = {{"ＭＳ 明朝", "IPAMincho", true},
                          {"ＭＳ ゴシック", "Noto Sans Mono CJK JP", true},
                          {"ＭＳ Ｐ明朝", "Noto Serif CJK JP", false},
                          {"ＭＳ Ｐゴシック", "Noto Sans CJK JP", false},
                          {"ＪＳ明朝", "IPAMincho", true},
                          {"ＪＳゴシック", "Noto Sans Mono CJK JP", true}};
    TextArea* text = scriptWindow()->editor();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QFontInfo(QFont(QString::fromUtf8(c.name))).family(), QString::fromUtf8(c.face));
        const int index = static_cast<int>(fontNames().indexOf(QString::fromUtf8(c.name)));
        ASSERT_GE(index, 0);
        menus().chooseFont(index);
        auto width = [&](const char* s) {
            return text->textWidth(0, QString::fromLatin1(s)); // plain text
        };
        if (c.fixed)
            EXPECT_EQ(width("iiii"), width("WWWW"));
        else
            EXPECT_LT(width("iiii"), width("WWWW"));
    }
}

using Layout = FontMenus_;

// A window system may apply a new size later; the resize events and the layout come with it.
void resizeTo(QWidget* window, const QSize& size) {
    window->resize(size);
    if (!QTest::qWaitFor([&] { return window->windowHandle()->size() == size; }))
        ADD_FAILURE() << "the window did not take the size";
}

TEST_F(Layout, TextAreaFollowsResizeAndActivation) {
    struct Case {
        PanelWindow* window;
        int top;
    } cases[] = {{scriptWindow(), 54}, {objectWindow(), 30}, {resultWindow(), 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window->objectName().toStdString());
        activate(c.window);
        resizeTo(c.window, QSize(500, 400));
        const QSize client = c.window->client()->size();
        EXPECT_EQ(c.window->editor()->geometry(),
                  QRect(2, c.top, client.width() - 2, client.height() - c.top - 2));

        // A client area below the height bound leaves the text area where it was.
        const QRect before = c.window->editor()->geometry();
        resizeTo(c.window, QSize(500, c.window->height() - client.height() + 40));
        ASSERT_EQ(c.window->client()->height(), 40);
        EXPECT_EQ(c.window->editor()->geometry(), before);

        // Activation lays the text area out too.
        resizeTo(c.window, QSize(500, 400));
        c.window->editor()->setGeometry(5, 5, 5, 5);
        activate(scriptWindow() == c.window ? static_cast<PanelWindow*>(objectWindow())
                                            : scriptWindow());
        activate(c.window);
        EXPECT_EQ(c.window->editor()->geometry().topLeft(), QPoint(2, c.top));
    }
}

} // namespace
