#pragma once

#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <cstddef>
#include <vector>

#include "ui/WindowDesign.h"

namespace fettafile {

// Qt places widgets in logical pixels of 1/96 inch; it follows the screen's
// density itself (the device-pixel ratio).
inline constexpr int kQtDpi = 96;

inline int QtPixels(int twips) {
    return TwipsToPixels(twips, kQtDpi);
}

// Where a control of design stands in its Qt parent: its frame, or the
// window's client area.
template <class Id>
QRect QtPlace(const WindowDesign<Id>& design, Id id) {
    const PixelRect place = ToPixelsInContainer(design, id, kQtDpi);
    return QRect(place.left, place.top, place.width, place.height);
}

// Makes the controls of design in client, each control of its kind with its
// name, text, tooltip, font and place, inside its frame; from back to front,
// so that each frame exists before what it holds and stacks beneath it. The
// controls that take the focus are visited in the order of their tab index;
// the others never take it. Returns the widgets, indexed by their Id.
template <class Id>
std::vector<QWidget*> MakeControls(QWidget* client, const WindowDesign<Id>& design) {
    std::vector<QWidget*> widgets(design.controls.size(), nullptr);
    auto widgetOf = [&widgets](Id id) -> QWidget*& {
        return widgets[static_cast<std::size_t>(id)];
    };
    for (auto row = design.controls.rbegin(); row != design.controls.rend(); ++row) {
        QWidget* parent = row->container ? widgetOf(*row->container) : client;
        const QString text = QString::fromUtf8(row->text);
        QWidget* widget = nullptr;
        switch (row->kind) {
            case ControlKind::Frame:
                widget = new QGroupBox(text, parent);
                break;
            case ControlKind::TextBox:
                widget = new QLineEdit(text, parent);
                break;
            case ControlKind::MultiLineTextBox: {
                auto* edit = new QPlainTextEdit(parent);
                edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
                edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                edit->setTabChangesFocus(true);
                edit->setPlainText(
                    QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
                widget = edit;
                break;
            }
            case ControlKind::ComboBox: {
                // Editable; typing never adds an entry and completes
                // nothing. The entries come from the window's logic.
                auto* combo = new QComboBox(parent);
                combo->setEditable(true);
                combo->setInsertPolicy(QComboBox::NoInsert);
                combo->setCompleter(nullptr);
                widget = combo;
                break;
            }
            case ControlKind::PushButton: {
                auto* button = new QPushButton(text, parent);
                button->setAutoDefault(false);
                button->setDefault(design.defaultButton == row->id);
                widget = button;
                break;
            }
            case ControlKind::Label:
            case ControlKind::Image:
                widget = new QLabel(text, parent);
                break;
            case ControlKind::PictureBox: {
                auto* picture = new QLabel(parent);
                picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                widget = picture;
                break;
            }
        }
        widget->setObjectName(QString::fromLatin1(row->name));
        widget->setGeometry(QtPlace(design, row->id));
        if (row->tooltip != nullptr)
            widget->setToolTip(QString::fromUtf8(row->tooltip));
        if (row->font != nullptr) {
            QFont font = widget->font();
            font.setFamilies({QString::fromLatin1(row->font->face), font.family()});
            font.setPointSizeF(row->font->points);
            font.setBold(row->font->bold);
            widget->setFont(font);
        }
        if (!TakesFocus(row->kind))
            widget->setFocusPolicy(Qt::NoFocus);
        else if (row->kind == ControlKind::PictureBox)
            widget->setFocusPolicy(Qt::StrongFocus);
        widgetOf(row->id) = widget;
    }
    std::vector<const ControlDesign<Id>*> focusable;
    for (const ControlDesign<Id>& row : design.controls) {
        if (TakesFocus(row.kind))
            focusable.push_back(&row);
    }
    std::stable_sort(focusable.begin(), focusable.end(),
                     [](auto* a, auto* b) { return a->tabIndex < b->tabIndex; });
    for (std::size_t i = 1; i < focusable.size(); ++i)
        QWidget::setTabOrder(widgetOf(focusable[i - 1]->id), widgetOf(focusable[i]->id));
    return widgets;
}

}  // namespace fettafile
