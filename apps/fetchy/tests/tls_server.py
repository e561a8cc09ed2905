"""An HTTPS server on 127.0.0.1 with the certificate it is given, for tests.

Usage: tls_server.py CERT KEY FOLDER. Serves FOLDER on a free port, prints
the port on a line of its own, and runs until it is killed.
"""
import http.server
import ssl
import sys
import functools

cert, key, folder = sys.argv[1:4]
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=folder)
server = http.server.HTTPServer(("127.0.0.1", 0), handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
