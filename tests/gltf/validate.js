// Validates one .glb file with the Khronos glTF validator and prints its
// summary as one JSON line: {"errors": N, "warnings": N, "infos": N, "hints": N,
// "messages": [...]}. Exits 0 when the file has no errors, 1 when it has
// errors, 2 when it cannot be read or validated.
'use strict';

const fs = require('fs');
const validator = require('gltf-validator');

async function main() {
    const file = process.argv[2];
    if (!file) {
        console.error('usage: node validate.js FILE.glb');
        return 2;
    }
    let bytes;
    try {
        bytes = new Uint8Array(fs.readFileSync(file));
    } catch (failure) {
        console.error(`cannot read ${file}: ${failure.message}`);
        return 2;
    }
    const report = await validator.validateBytes(bytes, { maxIssues: 100 });
    const issues = report.issues;
    console.log(JSON.stringify({
        errors: issues.numErrors,
        warnings: issues.numWarnings,
        infos: issues.numInfos,
        hints: issues.numHints,
        generator: report.info ? report.info.generator : undefined,
        messages: issues.messages.map((m) => `${m.severity}:${m.code}:${m.pointer || ''}:${m.message}`),
    }));
    return issues.numErrors === 0 ? 0 : 1;
}

main().then((code) => process.exit(code), (failure) => {
    console.error(`validation failed: ${failure && failure.message ? failure.message : failure}`);
    process.exit(2);
});
