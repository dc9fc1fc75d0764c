// The network built-ins (network_*): sockets, servers, connects, sends, name
// resolution and the connect and reliable-layer settings, over the socket
// table of Networking/Network_Main.h. Each converts its arguments and calls
// the socket layer.
//
// Every built-in sets its default result first; a wrong argument count
// ("Illegal argument count"), a host that is not a string or any other
// argument that is not a real ("Illegal argument type") is reported as a
// non-fatal error and leaves that result.
//
// Thread: main thread.
#pragma once

// Clears the socket table (Network_ClearSocketTable), then registers the 16
// built-ins in their fixed order (callable ids depend on it). Run once by
// the built-in registration pass.
void Function_Network_Register();
