<?php

declare(strict_types=1);

// Router of the built-in PHP server: only the job service is served, so the
// SQL files and the helpers beside it never go out as files or run on their own.

if (parse_url($_SERVER['REQUEST_URI'] ?? '', PHP_URL_PATH) === '/ws/sJobSMS.php') {
    return false;
}

header_remove('X-Powered-By');
http_response_code(404);
header('Content-Type: application/json; charset=utf-8');
echo '{"error":"not found"}';
