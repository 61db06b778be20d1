#pragma once

// The one entry of the web-view module (libkren_webview.so): the toolkit's web view and its browser
// engine are loaded with the first web view the program opens, not at start. The program finds the
// entry with dlsym; the test programs link the web view in and name the entry at link time.
//
// Threads: the frame thread (as makeWebView).

#include "kren/platform/WebView.h"

#include <memory>
#include <string>

// Makes the web view for `param` into `view`, trusting the authorities of `authorityFile` (PEM; empty:
// none) beyond the system's store; empty (with a line on standard error) when the toolkit has no
// WebKit back end on this machine.
extern "C" void kren_wx_make_web_view(const std::shared_ptr<kren::platform::WebView::Param>* param,
    const std::string* authorityFile, std::shared_ptr<kren::platform::WebView>* view);
