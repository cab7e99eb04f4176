"""The fake service the tests talk to, on loopback only, on ports chosen at run time.

HTTP and HTTPS serve the files of one folder under /files/<name>, with byte ranges.
The query of a file address scripts how the server behaves for it:
  rate=N         at most N bytes per second on this connection
  norange=1      ignore Range and always send the whole file with 200
  rangesfor=K    honour Range for the first K requests of this address only
  rangesafter=K  ignore Range for the first K requests of this address (200 with the whole
                 file), honour it from then on
  nolength=1     send no Content-Length; the end of the body is the end of the connection
  nototal=1      206 answers give the total as "*" in Content-Range (a 416 still states it)
  empty=1        serve the file as 0 bytes long (every ranged request gets 416, bytes */0)
  chunkedfor=K   send the first K answers of this address in chunks (as chunked=1 below)
  fail=CODExK    the first K requests of this address get CODE (e.g. 503x2)
  drop=BYTESxK   the first K answers close the connection after BYTES bytes of body
  stall=MSxK@AT  the first K answers stop for MS milliseconds after AT bytes of body
  key=...        any text: makes the address (and so its counters) unique to one test
Every file answer carries an ETag and a Last-Modified of the version it sends, and a
Range with an If-Range that matches neither is answered with the whole file (200).
Faults of replies that are not what was asked, and of a file that changes:
  page=NxK       requests N to N+K-1 (K 1 when left out) get 200, an HTML page and no
                 Content-Length
  change=N       after the N-th request the file is its second version: every byte
                 XOR CHANGED_XOR, same size, other validators
  ifrange=ignore never look at If-Range (a server that sends validators but ignores them)
  lie=DELTAxK    the first K answers give a Content-Length DELTA bytes off the body's
  norangeevery=K every K-th request ignores Range (200 with the whole file)
  rangeoff=NxK   the first K ranged answers are a 206 for the range N bytes later
  chunked=1      send the body in chunks (Transfer-Encoding: chunked), without a length
  claimsize=N    serve the file as N bytes long, its own bytes repeated end to end (a file
                 of gigabytes that only the requested ranges ever send)
Faults of the validators, the framing and the pace:
  validators=V   long: an ETag of over 128 bytes and no Last-Modified; none: neither
  shortclaim=NxK in the first K answers, the first chunk that another follows claims N
                 bytes more than it holds (with chunked=1)
  silenttls=K    the first K requests are redirected (302) to the same path on a TLS
                 port that accepts connections and never answers (no handshake)
  tricklehead=MSxK  the first K answers send their head one byte every MS milliseconds
  tricklebody=MSxK@AT  the first K answers send the body after AT bytes one byte every
                 MS milliseconds (not with chunked=1)
A trickle breaks off after MAX_TRICKLE_SECONDS, a silent connection is closed after
SILENT_SECONDS.
/redirect/<code>/<rest> answers <code> with Location: /<rest>.
FTP serves the same folder to "anonymous" and to the user FTP_USER with FTP_PASSWORD.
An FTP path /faults/SCRIPT/NAME serves NAME with the data channel scripted by SCRIPT,
items joined by ",": drop=BYTESxK (the first K transfers break off after BYTES bytes),
stall=MSxK@AT (the first K transfers stop for MS milliseconds after AT bytes) and key=...

Requests are routed through ROUTES (path prefix -> handler method), so further services
(a scripted API, say) are one more entry there.
"""
import http.server
import logging
import mmap
import os
import socket
import socketserver
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

FTP_USER = "qsuser"
FTP_PASSWORD = "qs-secret"
CHUNK = 256 * 1024
MAX_STALL_SECONDS = 10
MAX_TRICKLE_SECONDS = 120
LONG_ETAG_PAD = 160
CHANGED_XOR = 0x5A
XOR_TABLE = bytes(b ^ CHANGED_XOR for b in range(256))
VERSION_DATES = {1: "Mon, 21 Dec 2026 08:00:00 GMT", 2: "Tue, 22 Dec 2026 09:30:00 GMT"}


class Counters:
    """How often each scripted address was asked for, so that faults happen K times."""

    def __init__(self):
        self._lock = threading.Lock()
        self._counts = {}

    def next(self, key):
        with self._lock:
            self._counts[key] = self._counts.get(key, 0) + 1
            return self._counts[key]

    def value(self, key):
        with self._lock:
            return self._counts.get(key, 0)


# Every fault the service injects is counted here, for the fault matrix's figures.
INJECTED = Counters()


def note_fault(kind):
    INJECTED.next(kind)
    INJECTED.next("all")


def parse_times(text):
    """'A x K' -> (A, K); 'A' alone means every time."""
    value, _, times = text.partition("x")
    return value, int(times) if times else 1 << 30


# --- The video-information API -------------------------------------------------------
# GET /main/get-h-mv-info?json=true&videoId=ID answers the reply scripted for ID in
# VIDEO_INFO_REPLIES (an unknown ID gets a reply without any address, as the real service
# gives for a wrong ID). Every request's line and headers are appended, as received, to
# the file named by the server's api_log (when set), each request ended by an empty line.
VIDEO_INFO_PATH = "/main/get-h-mv-info"
VIDEO_FILE_HOST = "http://hc.qingsheng.example/files/"


def video_info_json(name, artists, variants):
    """variants: one entry per element of videoUrlModels, a file name or None for an
    element without a videoUrl member."""
    import json
    models = [{"videoUrl": VIDEO_FILE_HOST + v, "type": i} if v else {"type": i} for i, v in enumerate(variants)]
    core = {"videoId": 0, "videoName": name, "artistNames": artists, "bigHeadImage": "http://img.qingsheng.example/c.jpg",
            "videoUrlModels": models}
    return json.dumps({"videoInfo": {"coreVideoInfo": core}, "code": 0}, ensure_ascii=False).encode("utf-8")


def _big_reply(mib):
    head = video_info_json("大", "大", ["one.mp4?q=s", "one.mp4?q=h", "one.mp4?q=u"])[:-1]
    return head + b', "pad": "' + b"x" * (mib * 1024 * 1024) + b'"}'


# id -> (status, content type, body, how): how is "" (whole body), "cut" (Content-Length of
# the whole, the connection closed halfway), "silent" (no answer for SILENT_SECONDS) or
# "trickle" (one byte a second, for as long as the body lasts).
SILENT_SECONDS = 40
VIDEO_INFO_REPLIES = {
    "3107734": (200, "application/json", video_info_json(
        "晴空下的约定", "青岚乐团", ["one.mp4?q=smooth", "one.mp4?q=hd", "one.mp4?q=super"]), ""),
    "3100002": (200, "application/json", video_info_json(
        "没有超清", "歌手乙", ["one.mp4?q=smooth", "one.mp4?q=hd"]), ""),
    "3100003": (200, "application/json", video_info_json("只有流畅", "歌手丙", ["one.mp4?q=smooth"]), ""),
    "3100004": (200, "application/json", video_info_json("无地址", "歌手丁", []), ""),
    # 超清 and 流畅 present, the 高清 element without its address.
    "3100005": (200, "application/json", video_info_json(
        "缺高清", "歌手戊", ["one.mp4?q=smooth", None, "one.mp4?q=super"]), ""),
    # A title that would be a line, a key and a section of an INI file, and script text.
    "3100006": (200, "application/json", video_info_json(
        "行一\r\n[下载设置]\r\n下载检测=2\");da=null;//'", "歌手'+己", ["one.mp4?q=smooth", "", "one.mp4?q=super"]), ""),
    # Characters that GBK cannot hold around a Chinese title: an emoji and a Korean syllable.
    "3100007": (200, "application/json", video_info_json(
        "歌\U0001F600名\uD55C", "歌手", ["one.mp4?q=smooth"]), ""),
    # Script in place of JSON: must never run.
    "3100008": (200, "application/json",
                b'{"videoInfo":{"coreVideoInfo":{"videoName":(function(){return "ran"})(),"artistNames":"x"}}}', ""),
    "3100404": (404, "text/html", b"<html><head><title>404 Not Found</title></head><body>Not Found</body></html>", ""),
    "3100000": (200, "application/json", b"", ""),
    "3100999": (200, "application/json", video_info_json(
        "断开", "歌手", ["one.mp4?q=smooth", "one.mp4?q=hd", "one.mp4?q=super"]), "cut"),
    "3100777": (200, "application/json", video_info_json("迟到", "歌手", ["one.mp4?q=super"] * 3), "silent"),
    "3100778": (200, "application/json", video_info_json("涓流", "歌手", ["one.mp4?q=super"] * 3), "trickle"),
    # A video whose file comes slowly, so that a second download of it meets the first running.
    "3100150": (200, "application/json", video_info_json("慢歌", "歌手庚", ["four.mp4?q=super&rate=150000"] * 3), ""),
    # Made on demand, with a padding member of so many MiB: over the client's cap of
    # 16 MiB, and a large reply that the script engine still parses.
    "3100888": (200, "application/json", 17, ""),
    "3100884": (200, "application/json", 4, ""),
    # Redirects to the reply of 3107734 (VIDEO_INFO_LOCATIONS), one with a reply of its own
    # as body and one with a page.
    "3100302": (302, "application/json", video_info_json("跳转之前", "歌手庚", ["one.mp4?q=moved"]), ""),
    "3100301": (301, "text/html", b"<html><body>Moved</body></html>", ""),
}
VIDEO_INFO_LOCATIONS = {
    video_id: VIDEO_INFO_PATH + "?json=true&videoId=3107734" for video_id in ("3100302", "3100301")
}


class VideoInfoApi:
    def record_request(self):
        log = getattr(self.server, "api_log", None)
        if not log:
            return
        text = self.requestline + "\r\n" + "".join("%s: %s\r\n" % (k, v) for k, v in self.headers.items()) + "\r\n"
        with self.server.api_log_lock, open(log, "ab") as f:
            f.write(text.encode("latin-1", "replace"))

    def serve_video_info(self):
        self.record_request()
        query = dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(self.path).query, keep_blank_values=True))
        video_id = query.get("videoId", "")
        status, content_type, body, how = VIDEO_INFO_REPLIES.get(
            video_id, (200, "application/json", video_info_json("", "", []), ""))
        if isinstance(body, int):
            body = _big_reply(body)
        if how == "silent":
            time.sleep(SILENT_SECONDS)
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        if video_id in VIDEO_INFO_LOCATIONS:
            self.send_header("Location", VIDEO_INFO_LOCATIONS[video_id])
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.close_connection = True
        self.end_headers()
        if how == "cut":
            self.wfile.write(body[:len(body) // 2])
            self.wfile.flush()
            self.connection.shutdown(2)
        elif how == "trickle":
            for byte in body:
                self.wfile.write(bytes([byte]))
                self.wfile.flush()
                time.sleep(1)
        else:
            self.wfile.write(body)


class Handler(VideoInfoApi, http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "FakeService/1"
    timeout = 30  # an idle keep-alive connection is closed after this

    ROUTES = [
        ("/files/", "serve_file"),
        ("/redirect/", "serve_redirect"),
        (VIDEO_INFO_PATH, "serve_video_info"),
    ]

    def log_message(self, *args):
        pass

    def do_GET(self):
        path = urllib.parse.urlsplit(self.path).path
        for prefix, method in self.ROUTES:
            if path.startswith(prefix):
                return getattr(self, method)()
        self.send_plain(404, b"no route")

    def send_plain(self, code, body):
        self.send_response(code)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def serve_redirect(self):
        parts = urllib.parse.urlsplit(self.path)
        code, _, rest = parts.path[len("/redirect/"):].partition("/")
        location = "/" + rest + ("?" + parts.query if parts.query else "")
        self.send_response(int(code))
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def serve_file(self):
        parts = urllib.parse.urlsplit(self.path)
        name = urllib.parse.unquote(parts.path[len("/files/"):])
        query = dict(urllib.parse.parse_qsl(parts.query))
        count = self.server.counters.next(self.path)
        if "fail" in query:
            code, times = parse_times(query["fail"])
            if count <= times:
                note_fault("fail")
                return self.send_plain(int(code), b"scripted failure")
        if scripted_page(query, count):
            note_fault("page")
            return self.send_page()
        if count <= int(query.get("silenttls", 0)):
            return self.send_to_silent_tls()
        full = os.path.join(self.server.files_dir, os.path.basename(name))
        if not os.path.isfile(full):
            return self.send_plain(404, b"no such file")
        with open(full, "rb") as f:
            size = 0 if query.get("empty") else os.fstat(f.fileno()).st_size
            data = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) if size else b""
            served, size = (Repeated(data, size), int(query["claimsize"])) if "claimsize" in query else (data, size)
            try:
                self.version = 2 if "change" in query and count > int(query["change"]) else 1
                if self.version == 2 and count == int(query["change"]) + 1:
                    note_fault("change")
                self.etag = '"%x-%d"' % (size, self.version)
                if query.get("validators") == "long":
                    self.etag = '"%x-%d-%s"' % (size, self.version, "v" * LONG_ETAG_PAD)
                self.send_range(served, size, query, count)
            finally:
                if size:
                    data.close()

    def send_range(self, data, size, query, count):
        first, last = 0, size - 1
        ranged = False
        header = self.headers.get("Range", "")
        honour = not query.get("norange") and count <= int(query.get("rangesfor", 1 << 30))
        honour = honour and not ("norangeevery" in query and count % int(query["norangeevery"]) == 0)
        honour = honour and count > int(query.get("rangesafter", 0))
        if header and not honour and ("rangesfor" in query or "norangeevery" in query or "rangesafter" in query):
            note_fault("range ignored")
        if_range = self.headers.get("If-Range")
        if if_range and query.get("ifrange") != "ignore":
            honour = honour and if_range in (self.etag, VERSION_DATES[self.version])
        if header.startswith("bytes=") and honour:
            start, _, end = header[6:].partition("-")
            first = int(start) if start else 0
            last = min(int(end), size - 1) if end else size - 1
            if first >= size or first > last:
                if query.get("empty") or query.get("nototal"):
                    note_fault("size told by a 416")
                self.send_response(416)
                self.send_header("Content-Range", "bytes */%d" % size)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            ranged = True
            if scripted_offset(query, count):
                note_fault("other range")
            first = min(first + scripted_offset(query, count), last)
        self.send_response(206 if ranged else 200)
        if honour:
            self.send_header("Accept-Ranges", "bytes")
        if ranged:
            if query.get("nototal"):
                note_fault("no total")
            self.send_header("Content-Range", "bytes %d-%d/%s" % (first, last, "*" if query.get("nototal") else size))
        if query.get("nolength") or self.headers.get("Connection", "").lower() == "close":
            self.send_header("Connection", "close")
            self.close_connection = True
        self.chunked = bool(query.get("chunked")) or count <= int(query.get("chunkedfor", 0))
        if self.chunked:
            self.send_header("Transfer-Encoding", "chunked")
        elif not query.get("nolength"):
            if scripted_lie(query, count):
                note_fault("lying length")
            self.send_header("Content-Length", str(last - first + 1 + scripted_lie(query, count)))
        self.send_header("Content-Type", "application/octet-stream")
        if query.get("validators") != "none":
            self.send_header("ETag", self.etag)
        if not query.get("validators"):
            self.send_header("Last-Modified", VERSION_DATES[self.version])
        if self.finish_head(query, count):
            self.send_body(data, first, last + 1, query, count)

    def send_body(self, data, begin, end, query, count):
        rate = int(query.get("rate", 0))
        drop_at = stall_at = None
        if "drop" in query:
            at, times = parse_times(query["drop"])
            if count <= times:
                drop_at = int(at)
        if "stall" in query:
            script, _, at = query["stall"].partition("@")
            ms, times = parse_times(script)
            if count <= times:
                stall_at, stall_seconds = int(at or 0), min(int(ms) / 1000, MAX_STALL_SECONDS)
        trickle_at, claim_extra = scripted_trickle(query, count), scripted_claim(query, count)
        sent = 0
        started = time.monotonic()
        step = max(1, min(CHUNK, rate // 20)) if rate else CHUNK
        while begin + sent < end:
            piece = min(step, end - begin - sent)
            if drop_at is not None and sent + piece > drop_at:
                piece = drop_at - sent
            if stall_at is not None and sent + piece > stall_at >= sent:
                piece = stall_at - sent
            if trickle_at is not None and sent + piece > trickle_at[0]:
                piece = trickle_at[0] - sent
            if piece:
                chunk = data[begin + sent:begin + sent + piece]
                chunk = chunk.translate(XOR_TABLE) if self.version == 2 else chunk
                claim = len(chunk)
                if claim_extra and begin + sent + piece < end:
                    note_fault("short chunk")
                    claim, claim_extra = claim + claim_extra, 0
                self.wfile.write(b"%x\r\n%s\r\n" % (claim, chunk) if self.chunked else chunk)
                sent += piece
            if trickle_at is not None and sent >= trickle_at[0]:
                note_fault("trickled body")
                rest = data[begin + sent:end]
                self.trickle(rest.translate(XOR_TABLE) if self.version == 2 else rest, trickle_at[1])
                return
            if drop_at is not None and sent >= drop_at:
                note_fault("drop")
                self.close_connection = True
                self.wfile.flush()
                self.connection.shutdown(2)
                return
            if stall_at is not None and sent >= stall_at:
                stall_at = None
                note_fault("stall")
                time.sleep(stall_seconds)
            if rate:
                ahead = sent / rate - (time.monotonic() - started)
                if ahead > 0:
                    time.sleep(ahead)
        if self.chunked:
            self.wfile.write(b"0\r\n\r\n")


    def finish_head(self, query, count):
        """Ends the head, at once or trickled; False when a trickle broke off."""
        if "tricklehead" not in query:
            self.end_headers()
            return True
        ms, times = parse_times(query["tricklehead"])
        if count > times:
            self.end_headers()
            return True
        note_fault("trickled head")
        self._headers_buffer.append(b"\r\n")
        head, self._headers_buffer = b"".join(self._headers_buffer), []
        return self.trickle(head, int(ms))

    def trickle(self, data, ms):
        """One byte every ms milliseconds; False, with the connection closed, when
        MAX_TRICKLE_SECONDS run out first."""
        started = time.monotonic()
        for byte in data:
            if time.monotonic() - started > MAX_TRICKLE_SECONDS:
                self.close_connection = True
                self.connection.shutdown(2)
                return False
            self.wfile.write(bytes([byte]))
            self.wfile.flush()
            time.sleep(ms / 1000)
        return True

    def send_to_silent_tls(self):
        note_fault("silent tls")
        self.send_response(302)
        self.send_header("Location", "https://127.0.0.1:%d%s" % (self.server.silent_tls_port, self.path))
        self.send_header("Content-Length", "0")
        self.end_headers()

    def send_page(self):
        """An error page as some servers send it: 200, HTML, no length, then close."""
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        self.wfile.write(b"<html><body><h1>Service busy</h1><p>Please try again later.</p></body></html>\n")


class Repeated:
    """A file's bytes repeated end to end, sliced as bytes at any position."""

    def __init__(self, data, size):
        self.data, self.size = data, size

    def __getitem__(self, part):
        out, at = bytearray(), part.start
        while at < part.stop:
            offset = at % self.size
            piece = min(part.stop - at, self.size - offset)
            out += self.data[offset:offset + piece]
            at += piece
        return bytes(out)


def scripted_page(query, count):
    if "page" not in query:
        return False
    first, _, times = query["page"].partition("x")
    return int(first) <= count < int(first) + int(times or 1)


def scripted_trickle(query, count):
    """(AT, MS) when this answer's body trickles from AT bytes on, else None."""
    if "tricklebody" not in query:
        return None
    script, _, at = query["tricklebody"].partition("@")
    ms, times = parse_times(script)
    return (int(at or 0), int(ms)) if count <= times else None


def scripted_claim(query, count):
    if "shortclaim" not in query:
        return 0
    extra, times = parse_times(query["shortclaim"])
    return int(extra) if count <= times else 0


def start_silent_listener():
    """A port that accepts connections and never sends or reads a byte: a TLS server
    whose handshake never comes. Each connection is closed after SILENT_SECONDS."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)

    def hold(connection):
        time.sleep(SILENT_SECONDS)
        connection.close()

    def accept():
        while True:
            try:
                connection, _ = listener.accept()
            except OSError:
                return
            threading.Thread(target=hold, args=(connection,), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    return listener


def scripted_offset(query, count):
    if "rangeoff" not in query:
        return 0
    offset, times = parse_times(query["rangeoff"])
    return int(offset) if count <= times else 0


def scripted_lie(query, count):
    if "lie" not in query:
        return 0
    delta, times = parse_times(query["lie"])
    return int(delta) if count <= times else 0


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64

    def handle_error(self, request, client_address):
        # A client that closes a connection early (a stopped or split segment) is normal.
        if not isinstance(sys.exc_info()[1], (ConnectionError, ssl.SSLError, TimeoutError)):
            super().handle_error(request, client_address)


def make_certificate(folder):
    """A self-signed certificate for 127.0.0.1; gives (pem, key, der) paths.

    The address is also a DNS name entry: Wine's certificate check matches the host
    against DNS names only."""
    pem, key, der = (os.path.join(folder, n) for n in ("test-cert.pem", "test-key.pem", "test-cert.der"))
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", pem,
                    "-days", "2", "-subj", "/CN=127.0.0.1",
                    "-addext", "subjectAltName=IP:127.0.0.1,DNS:127.0.0.1",
                    "-addext", "basicConstraints=critical,CA:TRUE"],
                   check=True, capture_output=True)
    subprocess.run(["openssl", "x509", "-in", pem, "-outform", "der", "-out", der], check=True, capture_output=True)
    return pem, key, der


def start_http(files_dir, context=None, port=0):
    server = Server(("127.0.0.1", port), Handler)
    server.files_dir = files_dir
    server.counters = Counters()
    server.api_log = None
    server.api_log_lock = threading.Lock()
    if context:
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.2}, daemon=True).start()
    return server


class ScriptedFtpFile:
    """A served file whose reads follow a fault script; it has no fileno, so the server
    sends it through read() rather than sendfile()."""

    def __init__(self, path, script, count):
        self._file = open(path, "rb")
        self.name = path
        self._drop_at = self._stall_at = None
        self._sent = 0
        if "drop" in script:
            at, times = parse_times(script["drop"])
            if count <= times:
                self._drop_at = int(at)
        if "stall" in script:
            timing, _, at = script["stall"].partition("@")
            ms, times = parse_times(timing)
            if count <= times:
                self._stall_at, self._stall_seconds = int(at or 0), min(int(ms) / 1000, MAX_STALL_SECONDS)

    @property
    def closed(self):
        return self._file.closed

    def seek(self, offset, whence=0):
        return self._file.seek(offset, whence)

    def tell(self):
        return self._file.tell()

    def close(self):
        self._file.close()

    def read(self, size=-1):
        if self._drop_at is not None and self._sent >= self._drop_at:
            note_fault("ftp drop")
            raise OSError(104, "scripted drop")  # the server aborts the data channel
        if self._stall_at is not None and self._sent >= self._stall_at:
            self._stall_at = None
            note_fault("ftp stall")
            time.sleep(self._stall_seconds)
        # Never read past the next scripted point, so that it falls where it was asked.
        marks = [x - self._sent for x in (self._drop_at, self._stall_at) if x is not None and x > self._sent]
        if marks:
            size = min(marks) if size < 0 else min([size] + marks)
        data = self._file.read(size)
        self._sent += len(data)
        return data


def make_fault_fs(counters):
    from pyftpdlib.filesystems import AbstractedFS

    class FaultFS(AbstractedFS):
        """Maps ROOT/faults/SCRIPT/NAME to ROOT/NAME and scripts the reads of RETR."""

        def _parts(self, path):
            relative = os.path.relpath(path, self.root).split(os.sep)
            if len(relative) == 3 and relative[0] == "faults":
                script = dict(item.partition("=")[::2] for item in relative[1].split(",") if item)
                return os.path.join(self.root, relative[2]), script
            return path, None

        def open(self, filename, mode):
            real, script = self._parts(filename)
            if script is None:
                return super().open(filename, mode)
            return ScriptedFtpFile(real, script, counters.next(filename))

        def getsize(self, path):
            return super().getsize(self._parts(path)[0])

        def isfile(self, path):
            return super().isfile(self._parts(path)[0])

        def isdir(self, path):
            return super().isdir(self._parts(path)[0])

        def lexists(self, path):
            return super().lexists(self._parts(path)[0])

        def getmtime(self, path):
            return super().getmtime(self._parts(path)[0])

    return FaultFS


def start_ftp(files_dir):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import ThreadedFTPServer

    # pyftpdlib sets up INFO logging of its own unless its logger has a handler.
    logger = logging.getLogger("pyftpdlib")
    logger.addHandler(logging.NullHandler())
    logger.setLevel(logging.WARNING)
    authorizer = DummyAuthorizer()
    authorizer.add_user(FTP_USER, FTP_PASSWORD, files_dir, perm="elr")
    authorizer.add_anonymous(files_dir)

    class Ftp(FTPHandler):
        pass

    Ftp.authorizer = authorizer
    Ftp.abstracted_fs = make_fault_fs(Counters())
    Ftp.timeout = 30
    Ftp.auth_failed_timeout = 0.1  # the tests try a wrong password
    server = ThreadedFTPServer(("127.0.0.1", 0), Ftp)
    server.max_cons = 64
    threading.Thread(target=server.serve_forever, kwargs={"timeout": 0.2, "handle_exit": False}, daemon=True).start()
    return server


class FakeService:
    """HTTP, HTTPS and FTP over one folder of files."""

    def __init__(self, files_dir, work_dir, with_ftp=True, with_https=True):
        self.files_dir = files_dir
        self.silent = start_silent_listener()
        self.http = start_http(files_dir)
        self.https = self.cert_der = None
        if with_https:
            pem, key, self.cert_der = make_certificate(work_dir)
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(pem, key)
            self.https = start_http(files_dir, context)
        for server in (self.http, self.https):
            if server:
                server.silent_tls_port = self.silent.getsockname()[1]
        self.ftp = start_ftp(files_dir) if with_ftp else None

    def ports(self):
        return {
            "http": self.http.server_address[1],
            "https": self.https.server_address[1] if self.https else 0,
            "ftp": self.ftp.address[1] if self.ftp else 0,
        }

    def stop(self):
        self.silent.close()
        for server in (self.http, self.https):
            if server:
                server.shutdown()
                server.server_close()
        if self.ftp:
            self.ftp.close_all()
