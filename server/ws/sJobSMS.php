<?php

declare(strict_types=1);

/*
 * The SMS job service.
 *
 *   GET    ?Telefone=N or ?telefone=N   the jobs of phone number N, in idjob order
 *   POST   form telefone, mensagem      a new job, status "P"
 *   PUT    form body idjob, status      a job's new status ("P", "E" or "F")
 *   DELETE ?idjob=N                     removes a job
 *
 * Every reply is JSON in UTF-8: {"rs":[jobs...]} on success, each job with the
 * string members idjob, telefone, mensagem and status, or {"error":"..."} with
 * 400 for bad input, 404 for an unknown job, 405 for another method, 503 when
 * the database cannot be reached and 500 for any other failure. The reason of
 * a 5xx goes to the log, never into the reply.
 *
 * Phone numbers match exactly, as stored: the number is neither trimmed nor
 * reformatted, so "11987654321" and "+55 85 98765-4321" are found when typed
 * that way. An empty or missing number finds nothing.
 */

ini_set('display_errors', '0');
header_remove('X-Powered-By');

require __DIR__ . '/../lib/JobStore.php';

final class HttpError extends RuntimeException
{
    public function __construct(public readonly int $status, string $message, public readonly array $headers = [])
    {
        parent::__construct($message);
    }
}

const MAX_PHONE_SEARCH = 255;
const MAX_MESSAGE = 1600;
const MAX_FORM_BODY = 8192;

function sendJson(int $status, array $payload, array $headers = []): void
{
    http_response_code($status);
    header('Content-Type: application/json; charset=utf-8');
    header('Cache-Control: no-store');
    header('X-Content-Type-Options: nosniff');
    foreach ($headers as $header) {
        header($header);
    }
    // Letters outside ASCII go out as UTF-8, not as \u escapes.
    echo json_encode($payload, JSON_UNESCAPED_UNICODE | JSON_UNESCAPED_SLASHES | JSON_THROW_ON_ERROR);
}

function characterCount(string $text): int
{
    return preg_match_all('/./su', $text);
}

/** A text field of a request, or null when it is absent. */
function textField(array $fields, string $name): ?string
{
    if (!array_key_exists($name, $fields)) {
        return null;
    }
    $value = $fields[$name];
    if (!is_string($value)) {
        throw new HttpError(400, "{$name} must be a single value");
    }
    if (preg_match('//u', $value) !== 1) {
        throw new HttpError(400, "{$name} is not valid UTF-8");
    }
    return $value;
}

function requiredField(array $fields, string $name): string
{
    $value = textField($fields, $name);
    if ($value === null || $value === '') {
        throw new HttpError(400, "{$name} is missing");
    }
    return $value;
}

function jobId(array $fields): int
{
    $text = requiredField($fields, 'idjob');
    // At most 18 digits, so that the value always fits a 64-bit integer.
    if (preg_match('/^[1-9][0-9]{0,17}$/', $text) !== 1) {
        throw new HttpError(400, 'idjob must be a positive whole number');
    }
    return (int) $text;
}

/** A number to store: digits with the usual separators, 8 to 15 digits in all. */
function phoneToStore(array $fields): string
{
    $telefone = requiredField($fields, 'telefone');
    $digits = preg_match_all('/[0-9]/', $telefone);
    if (preg_match('/^\+?[0-9() .\-]{1,31}$/', $telefone) !== 1 || $digits < 8 || $digits > 15) {
        throw new HttpError(400, 'telefone is not a phone number');
    }
    return $telefone;
}

function messageToStore(array $fields): string
{
    $mensagem = requiredField($fields, 'mensagem');
    if (characterCount($mensagem) > MAX_MESSAGE) {
        throw new HttpError(400, 'mensagem is longer than ' . MAX_MESSAGE . ' characters');
    }
    // Line breaks and tabs belong in a message; other control characters do not.
    if (preg_match('/[\x00-\x08\x0B\x0C\x0E-\x1F\x7F]/', $mensagem) === 1) {
        throw new HttpError(400, 'mensagem holds control characters');
    }
    return $mensagem;
}

function statusToStore(array $fields): string
{
    $status = requiredField($fields, 'status');
    if (!in_array($status, JobStore::STATUSES, true)) {
        throw new HttpError(400, 'status must be one of ' . implode(', ', JobStore::STATUSES));
    }
    return $status;
}

/** The form-encoded body of a PUT, which PHP leaves unparsed. */
function formBody(): array
{
    $type = strtolower(trim(explode(';', $_SERVER['CONTENT_TYPE'] ?? '')[0]));
    if ($type !== '' && $type !== 'application/x-www-form-urlencoded') {
        throw new HttpError(400, 'the body must be application/x-www-form-urlencoded');
    }
    $body = file_get_contents('php://input', false, null, 0, MAX_FORM_BODY + 1);
    if ($body === false || strlen($body) > MAX_FORM_BODY) {
        throw new HttpError(400, 'the body is too large');
    }
    parse_str($body, $fields);
    return $fields;
}

function searchJobs(): array
{
    // Both spellings of the parameter are in use by clients.
    $telefone = textField($_GET, 'Telefone') ?? textField($_GET, 'telefone') ?? '';
    // No stored number is empty or holds a NUL, which PostgreSQL text cannot even carry.
    if ($telefone === '' || str_contains($telefone, "\0")) {
        return [];
    }
    if (characterCount($telefone) > MAX_PHONE_SEARCH) {
        throw new HttpError(400, 'Telefone is longer than ' . MAX_PHONE_SEARCH . ' characters');
    }
    return JobStore::open()->findByPhone($telefone);
}

function handle(string $method): void
{
    switch ($method) {
        case 'GET':
        case 'HEAD':
            sendJson(200, ['rs' => searchJobs()]);
            return;
        case 'POST':
            $telefone = phoneToStore($_POST);
            $mensagem = messageToStore($_POST);
            sendJson(201, ['rs' => [JobStore::open()->create($telefone, $mensagem)]]);
            return;
        case 'PUT':
            $fields = formBody();
            $idjob = jobId($fields);
            $status = statusToStore($fields);
            $job = JobStore::open()->setStatus($idjob, $status);
            break;
        case 'DELETE':
            $job = JobStore::open()->delete(jobId($_GET));
            break;
        default:
            throw new HttpError(405, "method {$method} is not allowed", ['Allow: GET, HEAD, POST, PUT, DELETE']);
    }
    if ($job === null) {
        throw new HttpError(404, 'no job with this idjob');
    }
    sendJson(200, ['rs' => [$job]]);
}

set_error_handler(static function (int $severity, string $message, string $file, int $line): bool {
    throw new ErrorException($message, 0, $severity, $file, $line);
});

try {
    handle($_SERVER['REQUEST_METHOD'] ?? 'GET');
} catch (HttpError $e) {
    sendJson($e->status, ['error' => $e->getMessage()], $e->headers);
} catch (StoreUnavailable $e) {
    error_log('sJobSMS.php: ' . $e->getMessage());
    sendJson(503, ['error' => 'the job store is unavailable']);
} catch (Throwable $e) {
    // Class, message and place, without the trace: its arguments could carry
    // the data source name. A database's own message can quote the values of
    // the statement (phone numbers and message texts, which are personal
    // data), so of a PDOException only its codes are kept.
    $what = $e instanceof PDOException
        ? sprintf('SQLSTATE[%s], driver code %s', $e->errorInfo[0] ?? $e->getCode(), $e->errorInfo[1] ?? '-')
        : $e->getMessage();
    error_log(sprintf('sJobSMS.php: %s: %s at %s:%d', $e::class, $what, $e->getFile(), $e->getLine()));
    sendJson(500, ['error' => 'internal error']);
}
