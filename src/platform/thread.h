// Worker threads of the platform stand-in: the framework's thread start.
// Threads are detached; whoever starts one makes sure the data it uses outlives it.
#pragma once

#include <functional>
#include <thread>

using AFX_THREADPROC = unsigned (*)(void* param);

// Starts proc(param) on a new detached thread. False when the thread could not start.
bool AfxBeginThread(AFX_THREADPROC proc, void* param);

// Starts body on a new detached thread and gives its id; a default-constructed id when the
// thread could not start (body is then not run).
std::thread::id StartDetachedThread(std::function<void()> body);
