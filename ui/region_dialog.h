#pragma once
// The region and name-language dialog: asked at every start, before the main window is shown.
// Its two buttons choose the language of the game names ("繁中" or "英文"); the list chooses the
// data region whose catalog is loaded. Closing it any other way keeps the region shown and
// leaves the language empty (the English catalog).

#include <QDialog>
#include <string>
#include <vector>

class QComboBox;

namespace pricewren {

struct RegionChoice {
    std::string dataRegionName;
    std::string nameLanguage; // "繁中", "英文" or empty
};

class RegionDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr const char* caption = "选择游戏名称显示语言及数据区域";

    // regionNames: the data-region names in table order; the first is selected unless `last`
    // names the region chosen last time. The language of last time (the first language on a
    // first start) is the default button: Enter starts with the choices of last time.
    explicit RegionDialog(const std::vector<std::string>& regionNames, QWidget* parent = nullptr,
                          const RegionChoice& last = {});

    // The answer so far: the region is always the list's selected item.
    RegionChoice choice() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void choose(const char* language);
    // In the middle of its screen's available area, frame and all (a common frame's size before
    // the window manager's own is known).
    void centreOnScreen();

    QComboBox* regions_ = nullptr;
    std::string nameLanguage_;
};

// Shows the dialog modally and returns how it was closed.
RegionChoice askRegionAndLanguage(const std::vector<std::string>& regionNames,
                                  QWidget* parent = nullptr, const RegionChoice& last = {});

} // namespace pricewren
