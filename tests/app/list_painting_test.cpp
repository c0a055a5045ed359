/*
 * Tests the selection painting of the main window's game list. The fixture adds four rows of wide
 * text, installs painting through the startup hooks, selects row 1 and makes it current, shows the
 * window and moves focus off the list. Each test grabs the viewport as an image and counts the
 * pixels in the expected selection background and text colours, cell by cell. visibleEdgeColumns
 * and cellRect locate the cells and countPixels does the tallies. The second test registers
 * painting again with two colour pairs and checks that the registry lists the view once, holding
 * the newest pair, and that the pixels follow it.
 */
#include "app/startup_hooks.h"
#include "tests/platform/test_app.h"
#include "ui/game_list_model.h"
#include "ui/list_painting.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTreeView>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pricewren {
namespace {

// Tallies for one cell; area counts every pixel of the clipped rectangle, so the colour counts can
// be compared with it, as in background > area / 2.
struct CellPixels {
    int background = 0; // pixels of the expected background colour
    int text = 0;       // pixels of the expected text colour
    int area = 0;
};

CellPixels countPixels(const QImage& image, QRect rect, const QColor& background,
                       const QColor& text) {
    CellPixels out;
    // Clipping keeps pixelColor inside the image when a cell reaches past the grabbed viewport; a
    // cell wholly outside gives area 0.
    rect = rect.intersected(image.rect());
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Only rgb() is compared, so alpha is ignored, and a pixel matching both colours
            // counts in both tallies.
            out.background += pixel.rgb() == background.rgb() ? 1 : 0;
            out.text += pixel.rgb() == text.rgb() ? 1 : 0;
            ++out.area;
        }
    }
    return out;
}

class ListPaintingTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<GameRow> rows;
        for (int i = 0; i < 4; ++i) {
            GameRow row;
            for (std::string& cell : row) {
                // Every cell gets text, so a selected cell has pixels in the text colour to count.
                cell = "WWWWWWWWWWWW";
            }
            row[column::offerId] = "id" + std::to_string(i);
            rows.push_back(row);
        }
        window.gameList().appendRows(std::move(rows));
        makeStartupHooks(window).installListPainting();
        window.gameList().selectRow(1);
        window.gameList().setCurrentRow(1);
        window.show();
        // The focus is somewhere else than the list.
        window.control("编辑框1")->setFocus();
        // Pending events are processed so that showing and focus take effect before a test grabs
        // the viewport.
        QApplication::processEvents();
    }

    // The first and the last column that can be seen whole in the list's viewport.
    std::vector<int> visibleEdgeColumns() {
        const QRect viewport = view->viewport()->rect();
        std::vector<int> whole;
        for (int col = 0; col < column::count; ++col) {
            const QRect rect = cellRect(0, col);
            // Only cells wholly inside the viewport count, and a zero-width column gives an empty
            // rect and is skipped; if columns 1 to 5 fit and 6 is cut, the result is {1, 5}.
            if (!rect.isEmpty() && viewport.contains(rect)) {
                whole.push_back(col);
            }
        }
        if (whole.empty()) {
            // An empty result makes the caller's size check of 2 fail rather than index past the
            // end.
            return {};
        }
        return {whole.front(), whole.back()};
    }

    QRect cellRect(int row, int col) {
        return view->visualRect(window.gameListModel().index(row, col));
    }

    test::UsesApp app_;
    MainWindow window;
    // Members initialise in declaration order, so window exists before its view is taken.
    QTreeView* view = window.gameListView();
};

TEST_F(ListPaintingTest, SelectedRowsShowTheProgramsColoursWithoutTheFocus) {
    ASSERT_FALSE(view->hasFocus());
    const QImage image = view->viewport()->grab().toImage();
    const std::vector<int> columns = visibleEdgeColumns();
    ASSERT_EQ(columns.size(), 2U);
    EXPECT_EQ(columns[0], column::typeLabel) << "column 0 has no width";
    EXPECT_GT(columns[1], column::displayName);

    const QColor orange(235, 106, 56);
    const QColor white(255, 255, 255);
    struct Case {
        int row;
        bool selected;
    };
    // Row 1 was selected in SetUp; its neighbours, rows 0 and 2, must show no orange at all.
    for (const Case c : {Case{1, true}, Case{0, false}, Case{2, false}}) {
        for (int col : columns) {
            SCOPED_TRACE("row " + std::to_string(c.row) + " column " + std::to_string(col));
            const QRect rect = cellRect(c.row, col);
            ASSERT_FALSE(rect.isEmpty());
            const CellPixels pixels = countPixels(image, rect, orange, white);
            if (c.selected) {
                // More than half of the cell in orange still leaves room for the white text
                // pixels.
                EXPECT_GT(pixels.background, pixels.area / 2) << "the orange background";
                EXPECT_GT(pixels.text, 0) << "white text on it";
            } else {
                EXPECT_EQ(pixels.background, 0) << "no orange in a row that is not selected";
            }
        }
    }
}

TEST_F(ListPaintingTest, RegisteringAgainOnlyChangesTheColours) {
    struct Registration {
        QColor text;
        QColor background;
    };
    const std::vector<Registration> registrations = {
        {QColor(255, 255, 0), QColor(0, 0, 160)},
        {QColor(255, 255, 255), QColor(235, 106, 56)},
    };
    for (const Registration& r : registrations) {
        // The same view is registered again with new colours; the registry must still list it only
        // once.
        installListPainting(*view, r.text, r.background, true);
        const std::vector<PaintedList> lists = paintedLists();
        ASSERT_EQ(lists.size(), 1U);
        EXPECT_EQ(lists[0].list.data(), view);
        EXPECT_EQ(lists[0].selectedText, r.text);
        EXPECT_EQ(lists[0].selectedBackground, r.background);

        const QImage image = view->viewport()->grab().toImage();
        // Row 1 stays selected, so its typeLabel cell must show the pair just registered.
        const CellPixels pixels =
            countPixels(image, cellRect(1, column::typeLabel), r.background, r.text);
        EXPECT_GT(pixels.background, pixels.area / 2);
        EXPECT_GT(pixels.text, 0);
    }
}

} // namespace
} // namespace pricewren
