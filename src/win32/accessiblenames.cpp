// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "accessiblenames.h"

#include <initguid.h>
#include <objbase.h>
#include <oleacc.h>

namespace diapason {

namespace {

IAccPropServices* services()
{
    static IAccPropServices* const instance = [] {
        IAccPropServices* created = nullptr;
        if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IAccPropServices, reinterpret_cast<void**>(&created)))) {
            return static_cast<IAccPropServices*>(nullptr);
        }
        return created;
    }();
    return instance;
}

void annotate(IAccPropServices& accessible, HWND control, const MSAAPROPID& property,
              const std::wstring& text)
{
    // The copy is the service's: it lasts as long as the control.
    accessible.SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, property,
                              text.c_str());
}

} // namespace

void startAccessibleTexts() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }

void setAccessibleTexts(HWND control, const std::wstring& name, const std::wstring& description)
{
    IAccPropServices* const accessible = services();
    if (accessible == nullptr) {
        return;
    }
    if (!name.empty()) {
        annotate(*accessible, control, PROPID_ACC_NAME, name);
    }
    if (!description.empty()) {
        annotate(*accessible, control, PROPID_ACC_DESCRIPTION, description);
    }
}

} // namespace diapason
