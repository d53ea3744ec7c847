// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "accessiblenames.h"

#include <initguid.h>
#include <objbase.h>
#include <oleacc.h>

namespace diapason {

namespace {

// UI Automation's LiveSetting property, which the annotation service hands
// to UI Automation's view of the control, and its value Polite; the
// toolchain's headers have neither.
constexpr GUID kLiveSettingProperty = {
    0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
constexpr LONG kLiveSettingPolite = 1;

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

void markLiveRegion(HWND control)
{
    IAccPropServices* const accessible = services();
    if (accessible == nullptr) {
        return;
    }
    VARIANT polite = {};
    polite.vt = VT_I4;
    polite.lVal = kLiveSettingPolite;
    accessible->SetHwndProp(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                            kLiveSettingProperty, polite);
}

} // namespace diapason
