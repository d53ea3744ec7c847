// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "messageboxlayout.h"

#include <algorithm>

namespace diapason {

// Works out the layout by plain arithmetic on the sizes passed in: the widest need sets the client
// width, heights add up from the top, and the button is placed back from the bottom edge.
MessageBoxLayout layOutMessageBox(int margin, SIZE button, SIZE text, int titleRoom)
{
    const int textWidth = static_cast<int>(text.cx);
    const int textHeight = static_cast<int>(text.cy);
    const int buttonWidth = static_cast<int>(button.cx);
    const int buttonHeight = static_cast<int>(button.cy);
    // The four margins added below come off titleRoom first, or they would count twice: margin 10
    // and titleRoom 300 give 260 here, and a clientWidth of 300.
    const int contentWidth = std::max({textWidth, buttonWidth, titleRoom - 4 * margin});
    const int clientWidth = contentWidth + 4 * margin;
    const int clientHeight = margin * 2 + textHeight + margin + buttonHeight + margin;
    const int buttonLeft = (clientWidth - buttonWidth) / 2;
    const int buttonTop = clientHeight - margin - buttonHeight;
    return {
        .label = {2 * margin, 2 * margin, 2 * margin + contentWidth, 2 * margin + textHeight},
        .button = {buttonLeft, buttonTop, buttonLeft + buttonWidth, buttonTop + buttonHeight},
        .clientWidth = clientWidth,
        .clientHeight = clientHeight,
    };
}

POINT centredOver(const RECT& owner, int width, int height)
{
    // An owner from 100 to 500 and a width of 200 give 200; a larger window's corner falls outside
    // its owner.
    return {(owner.left + owner.right - width) / 2, (owner.top + owner.bottom - height) / 2};
}

} // namespace diapason
